/*
 * Checks that a reset makes the next access build a new object, while whoever holds the old shared
 * pointer keeps that one with its values.
 */
#include <gtest/gtest.h>

#include "core/SingleTon.h"

namespace {
struct Counter : SingleTon<Counter> {
    int value = 7;
};
}  // namespace

TEST(SingleTonTest, ResetGivesAFreshInstanceAndOldHoldersKeepTheirs) {
    Counter& first = Counter::Instance();
    first.value = 42;
    EXPECT_EQ(&Counter::Instance(), &first);
    auto held = Counter::InstancePtr();
    Counter::ResetInstance();
    EXPECT_EQ(Counter::Instance().value, 7) << "state starts from the constructor";
    // held keeps the old object alive, so its address can't be reused and the comparison is
    // reliable.
    EXPECT_NE(&Counter::Instance(), held.get());
    EXPECT_EQ(held->value, 42);
}
