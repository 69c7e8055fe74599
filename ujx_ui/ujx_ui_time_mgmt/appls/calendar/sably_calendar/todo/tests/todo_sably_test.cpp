#include <gtest/gtest.h>
#include "todo_sably.h"
TEST(TodoSably, Deadline) {
    const time_date d = todo_sably_deadline_date(time_date{2003, 5, 17}, 14);
    EXPECT_EQ(d.day, 31);
}
