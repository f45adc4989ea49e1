// Regular files: a sync tells of every write that failed, not only of its own flush.
#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/file_fixture.h"

namespace {

TEST(regular_file_test, SyncFailsAfterAnyFailedWriteEvenWhenTheLastFlushSucceeds)
{
    std::string path = make_temporary_folder("regular_file") + "/f";
    struct Case {
        const char* name;
        long limit; // bytes the file may reach while it is written; 0 for none
        int synced;
    } cases[] = {{"every write lands", 0, 1}, {"a write met a full disk", 1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* file = open_regular_file(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::string block(20000, 'x');
        auto write_block = [&] { fwrite(block.data(), 1, block.size(), file); };
        if (c.limit)
            with_file_size_limit(c.limit, write_block);
        else
            write_block();
        // Whatever the failed write left in the buffer, the disk has room again for the rest.
        fputs("tail", file);
        errno = 0;
        EXPECT_EQ(sync_regular_file(file), c.synced);
        if (!c.synced) {
            EXPECT_EQ(errno, EIO);
        }
        fclose(file);
    }
}

} // namespace
