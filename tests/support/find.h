#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace kv7m::test {

// A window's control by its object name; fails the test when there is none.
template <typename T> T* child(const QObject* parent, const char* name)
{
    T* found = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
}

}  // namespace kv7m::test
