// Writes a stand-in for the file manager's program file: a .COM image that
// jumps over the configuration record at offset 3 and ends at once, with the
// built-in default record in place.  Used to try qvconfig without the real
// file manager.
//
//   mksample <path>     refuses to overwrite an existing file
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "config/record.h"
#include "tools/target_image.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample <path>\n");
        return 64;
    }
    const TargetImage image = target_image(cfg_default_record, TARGET_EXIT_PROGRAM);

    int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = ::write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
