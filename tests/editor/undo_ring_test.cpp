// The undo ring: commits make levels, undo steps back through them bit for bit (heights,
// shading and normal-map bytes) down to the oldest kept snapshot, the ring drops its oldest
// level when full, and nothing is undone under the terrain's edit lock. Heights and shading
// written straight into the record stand in for the brushes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/memory.h"
#include "support/editor_fixture.h"
#include "terrain/terrain_data.h"

namespace {

struct snapshot {
    std::string heights, shading, normals;
    bool operator==(const snapshot&) const = default;
};

struct rect {
    int x0, z0, x1, z1;
};

class undo_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        ground()->normal_bytes = (unsigned char*)xmalloc(3 * samples());
        memset(ground()->normal_bytes, 128, 3 * samples());
        start_editor();
    }
    size_t samples() { return (size_t)ground()->dim * ground()->dim; }
    snapshot take()
    {
        return {std::string((const char*)ground()->heights, sizeof(float) * samples()),
            std::string((const char*)ground()->shading, 3 * samples()),
            std::string((const char*)ground()->normal_bytes, 3 * samples())};
    }
    std::string reference()
    {
        return std::string((const char*)editor.height_copy, sizeof(float) * samples());
    }
    // Changes heights, shading and normal bytes over r as a brush application would.
    void stroke(int seed, rect r, bool heights = true)
    {
        int dim = ground()->dim;
        for (int z = r.z0; z <= r.z1; z++) {
            for (int x = r.x0; x <= r.x1; x++) {
                size_t k = (size_t)dim * z + x;
                if (heights)
                    ground()->heights[k] = (float)(seed * 3 + x - z) * 0.37f;
                for (int c = 0; c < 3; c++) {
                    ground()->shading[3 * k + c] = (unsigned char)(seed * 31 + x + c);
                    ground()->normal_bytes[3 * k + c] = (unsigned char)(seed * 17 + z + c);
                }
            }
        }
        editor.edit_pending = 1;
    }
    // Eight different strokes: corners, a shading-only change, the whole grid, a sign of zero.
    void stroke_number(int n)
    {
        int last = ground()->dim - 1;
        switch (n % 8) {
        case 0:
            stroke(n, {0, 0, 2, 1});
            ground()->heights[(size_t)ground()->dim * 70 + 70] *= -1.0f; // 0 becomes -0
            break;
        case 1:
            stroke(n, {last - 3, last - 3, last, last});
            break;
        case 2:
            stroke(n, {10, 40, 12, 90}, false);
            break;
        case 3:
            stroke(n, {0, 0, last, last});
            break;
        case 4:
            stroke(n, {5, 5, 5, 5});
            break;
        case 5:
            stroke(n, {last, 0, last, last});
            break;
        case 6:
            stroke(n, {20, 20, 60, 21});
            break;
        case 7:
            stroke(n, {0, last, last, last});
            break;
        }
    }
};

TEST_F(undo_test, FreshTrackHasOneLevelAndNoUndo)
{
    EXPECT_EQ(editor.undo.depth, 1);
    EXPECT_EQ(editor.undo.head, 1);
    EXPECT_STREQ(editor.status_text, "OK");
    snapshot before = take();
    undo_height_edit();
    EXPECT_STREQ(editor.status_text, "No more undo levels!");
    EXPECT_EQ(take(), before);
    EXPECT_EQ(editor.undo.depth, 1);

    // A commit with nothing pending makes no level.
    commit_height_edit();
    EXPECT_EQ(editor.undo.depth, 1);
}

TEST_F(undo_test, SevenUndosStepBackThroughEightCommitsBitForBit)
{
    std::vector<snapshot> states = {take()};
    for (int n = 0; n < 8; n++) {
        stroke_number(n);
        commit_height_edit();
        states.push_back(take());
        ASSERT_EQ(reference(), states.back().heights);
    }
    EXPECT_EQ(editor.undo.depth, 8);
    // The first snapshot was overwritten by the eighth commit: seven steps back reach states[1].
    for (int k = 1; k <= 7; k++) {
        int generation = ground()->heights_generation;
        undo_height_edit();
        EXPECT_STREQ(editor.status_text, "Undo!");
        ASSERT_EQ(take(), states[8 - k]) << k;
        ASSERT_EQ(reference(), states[8 - k].heights) << k;
        EXPECT_EQ(ground()->heights_generation, generation + 1);
        EXPECT_EQ(editor.edit_pending, 0);
    }
    undo_height_edit();
    EXPECT_STREQ(editor.status_text, "No more undo levels!");
    EXPECT_EQ(take(), states[1]);

    // The ring goes on from there: a new commit and its undo.
    stroke_number(3);
    commit_height_edit();
    undo_height_edit();
    EXPECT_EQ(take(), states[1]);
}

TEST_F(undo_test, NinthCommitDropsTheOldestLevel)
{
    std::vector<snapshot> states = {take()};
    for (int n = 0; n < 9; n++) {
        stroke_number(n);
        commit_height_edit();
        states.push_back(take());
    }
    for (int k = 0; k < 7; k++)
        undo_height_edit();
    EXPECT_EQ(take(), states[2]);
    undo_height_edit();
    EXPECT_STREQ(editor.status_text, "No more undo levels!");
    EXPECT_EQ(take(), states[2]);
}

TEST_F(undo_test, BackspaceCommitsThePendingStrokeThenUndoesIt)
{
    stroke(1, {3, 3, 9, 9});
    commit_height_edit();
    snapshot committed = take();
    stroke(2, {7, 7, 30, 12}); // not committed yet
    undo_height_edit();
    EXPECT_EQ(take(), committed);
    EXPECT_EQ(editor.undo.depth, 2);
    undo_height_edit();
    EXPECT_EQ(editor.undo.depth, 1);
}

TEST_F(undo_test, EditLockRefusesUndo)
{
    snapshot loaded = take();
    stroke(1, {0, 0, 4, 4});
    commit_height_edit();
    snapshot edited = take();
    ground()->edit_lock = 1;
    undo_height_edit();
    EXPECT_EQ(take(), edited);
    EXPECT_EQ(editor.undo.depth, 2);
    EXPECT_STRNE(editor.status_text, "Undo!");
    ground()->edit_lock = 0;
    undo_height_edit();
    EXPECT_EQ(take(), loaded);
}

TEST_F(undo_test, ALevelKeepsOnlyWhatItsStrokeChanged)
{
    stroke(1, {40, 50, 42, 51});
    commit_height_edit();
    const undo_level& level = editor.undo.levels[1];
    EXPECT_EQ(level.x0, 40);
    EXPECT_EQ(level.z0, 50);
    EXPECT_EQ(level.x1, 42);
    EXPECT_EQ(level.z1, 51);
    EXPECT_EQ(level.room, 6u);
}

TEST_F(undo_test, ReleasedWithoutASetUpAndTwice)
{
    free_editor();
    free_editor();
    EXPECT_EQ(editor.height_copy, nullptr);
    EXPECT_EQ(editor.undo.levels[0].heights, nullptr);
    undo_height_edit(); // nothing set up: nothing happens
    commit_height_edit();
}

} // namespace
