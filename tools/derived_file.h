// A file derived from the sources and committed (the menu listing, the
// menus' golden screens, the screenshots, the fuzz seeds): each tool that
// makes one writes it, or with --check only compares, through this one
// routine, so that "stale" and "written" mean the same for all of them.
#pragma once

#include <filesystem>
#include <string_view>

// Writes bytes to path unless it holds them already (an unchanged file
// keeps its time, so nothing built from it is built again); with check,
// writes nothing.  A file is written beside its place and renamed into it,
// so that a failed run never leaves half of one.  False, with a line on
// standard error that begins with the tool's name, when the file is stale
// under check ("<path> is stale: it is not <made_from>") or cannot be
// written.
bool derived_file_put(const char* tool, const std::filesystem::path& path, std::string_view bytes, bool check,
                      std::string_view made_from);
