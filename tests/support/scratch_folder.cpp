// A folder of its own for one test, under the process's temporary folder.
#include "support/scratch_folder.h"

#include <filesystem>

#include "support/file_fixture.h"

scratch_folder::scratch_folder() : path(make_temporary_folder("scratch")) {}

scratch_folder::~scratch_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
