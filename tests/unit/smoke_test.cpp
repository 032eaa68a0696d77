/*
 * Fails when a change of fields or padding alters the byte size of the four records.
 */
#include <gtest/gtest.h>

#include "update_types.h"

TEST(Layout, FixedRecordSizes)
{
    EXPECT_EQ(sizeof(UPDATE_FILE_STRUCT_S), 144u);
    EXPECT_EQ(sizeof(NVRAM_ITEM_S), 1088u);
    EXPECT_EQ(sizeof(FLASH_ERASE_INFO_S), 8u);
    EXPECT_EQ(sizeof(UPDATE_BIN_HEAD_S), 4096u);
}
