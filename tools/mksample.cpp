// Writes a stand-in for the file manager's program file: a .COM image that
// jumps over the configuration record at offset 3 and ends at once, with the
// built-in default record in place.  Used to try qvconfig without the real
// file manager.
//
//   mksample <path>     refuses to overwrite an existing file
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "config/record.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample <path>\n");
        return 64;
    }
    unsigned char image[3 + sizeof(ConfigRecord) + 5];
    image[0] = 0xE9;  // jmp near over the record
    image[1] = static_cast<unsigned char>(sizeof(ConfigRecord));
    image[2] = 0x00;
    std::memcpy(image + 3, &cfg_default_record, sizeof(ConfigRecord));
    const unsigned char exit_program[] = {0xB8, 0x00, 0x4C, 0xCD, 0x21};  // mov ax,4C00h; int 21h
    std::memcpy(image + 3 + sizeof(ConfigRecord), exit_program, sizeof exit_program);

    int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = ::write(fd, image, sizeof image) == static_cast<ssize_t>(sizeof image);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
