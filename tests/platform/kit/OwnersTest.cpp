// The kit's owners free what they hold once, at their end or when they are given another, and
// nothing they let go of or that went before them: a descriptor closed twice may close someone
// else's, a window deleted twice crashes.
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/kit/QtOwned.h"
#include "platform/kit/UniqueFd.h"

namespace vexa::test {
namespace {

// F_GETFD queries the descriptor without changing it, and just EBADF counts as closed. The kernel
// reuses numbers, so ask before anything else is opened, or a closed descriptor may look open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// A failed open is reported but does not stop the test: gtest's ASSERT macros cannot be used in a
// function that returns a value.
int OpenNull() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

TEST(UniqueFdTest, ClosesItsDescriptorAtItsEnd) {
    int fd = -1;
    {
        const UniqueFd owner(OpenNull());
        fd = owner.get();
        EXPECT_TRUE(owner);
        EXPECT_TRUE(IsOpen(fd));
    }
    EXPECT_FALSE(IsOpen(fd));
}

TEST(UniqueFdTest, ADescriptorLetGoOfStaysOpen) {
    int fd = -1;
    {
        UniqueFd owner(OpenNull());
        // Release empties the owner, so the end of the scope closes nothing and the test has to
        // close the descriptor itself.
        fd = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(IsOpen(fd));
    ::close(fd);
}

TEST(UniqueFdTest, ResetClosesTheOldOneButNotTheSameOneAgain) {
    UniqueFd owner(OpenNull());
    const int first = owner.get();
    // Closing before comparing would leave the owner holding a dead number here.
    owner.reset(first);
    EXPECT_TRUE(IsOpen(first)) << "given its own descriptor again";
    // Opened while the first is still open, so the two numbers differ and the check on the first
    // cannot be fooled by reuse.
    const int second = OpenNull();
    owner.reset(second);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(IsOpen(second));
    owner.reset();
    EXPECT_FALSE(IsOpen(second));
    EXPECT_FALSE(owner);
}

TEST(UniqueFdTest, AMovedDescriptorIsClosedByItsNewOwnerOnly) {
    UniqueFd to;
    int fd = -1;
    {
        UniqueFd from(OpenNull());
        fd = from.get();
        // The source must end up empty, because its destructor runs at the closing brace, before
        // the new owner is checked.
        to = std::move(from);
        EXPECT_FALSE(from);
    }
    EXPECT_TRUE(IsOpen(fd));
    EXPECT_EQ(to.get(), fd);
    to = UniqueFd();
    EXPECT_FALSE(IsOpen(fd));
}

// An object that counts how often it is destroyed.
QObject* Counted(int& destroyed, QObject* parent = nullptr) {
    // The counter is captured by reference and raised from the object's destructor, so it must
    // outlive the object.
    auto* object = new QObject(parent);
    QObject::connect(object, &QObject::destroyed, [&destroyed] { ++destroyed; });
    return object;
}

TEST(QtOwnedTest, DeletesItsObjectAtItsEnd) {
    int destroyed = 0;
    // QPointer turns null when its object dies and owns nothing, so it shows that the object went;
    // the counter shows that it went once.
    QPointer<QObject> watch;
    {
        QtOwned<QObject> owner(Counted(destroyed));
        watch = owner.get();
        EXPECT_TRUE(owner);
    }
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(destroyed, 1);
}

TEST(QtOwnedTest, AChildThatWentWithItsParentIsNotDeletedAgain) {
    int destroyed = 0;
    {
        auto* parent = new QObject;
        QtOwned<QObject> owner(Counted(destroyed, parent));
        // A QObject deletes its children, so the owned object dies here while its owner lives. The
        // owner has to notice, or its own end would delete the object a second time.
        delete parent;
        EXPECT_FALSE(owner);
        EXPECT_EQ(owner.get(), nullptr);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(QtOwnedTest, ResetDeletesTheOldObjectAndReleaseHandsItOver) {
    int first = 0, second = 0;
    QtOwned<QObject> owner(Counted(first));
    owner.reset(Counted(second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    QObject* handed = owner.release();
    EXPECT_FALSE(owner);
    // Resetting an owner that has already let go must not reach the object, which stays alive
    // until the explicit delete below.
    owner.reset();
    EXPECT_EQ(second, 0) << "let go of, not deleted";
    delete handed;
    EXPECT_EQ(second, 1);
}

TEST(QtOwnedTest, AMovedObjectIsDeletedByItsNewOwnerOnly) {
    int destroyed = 0;
    QtOwned<QObject> to;
    {
        auto from = MakeQtOwned<QObject>();
        // MakeQtOwned creates the object itself, so the counter is attached afterwards instead of
        // through Counted.
        QObject::connect(from.get(), &QObject::destroyed, [&destroyed] { ++destroyed; });
        to = std::move(from);
        EXPECT_FALSE(from);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(to);
    // Assigning an empty owner destroys what was held, which brings the count from 0 to 1.
    to = QtOwned<QObject>();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace vexa::test
