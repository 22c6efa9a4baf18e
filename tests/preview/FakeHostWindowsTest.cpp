/*
 * Exercises the fake window system's procedures and window tree, the part of the platform that the
 * preview tests lean on. A test registers a lambda to get a token, installs that token with
 * setWindowProc, then sends messages or destroys a window. What the lambda recorded is compared
 * with what isWindow and procOf report afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/FakePlatform.h"

namespace vexa::fake {
namespace {

TEST(FakeHostWindowsTest, ReplacedProceduresChainToTheDefaultWhichDestroysOnClose) {
    FakePlatform fake;
    const WindowId host = fake.hosts.addHost(100, 80);
    auto form = fake.hosts.createHiddenFormWindow();
    auto box = fake.hosts.createPictureBox(form->id());
    ASSERT_TRUE(fake.hosts.setParent(box->id(), host));

    std::vector<std::uint32_t> seen;
    // Captured by reference because the lambda has to be registered before setWindowProc can hand
    // back the procedure it replaces. It is filled before the first send, so the lambda does not
    // chain to 0.
    std::uintptr_t previous = 0;
    const std::uintptr_t mine = fake.hosts.registerWindowProc(
        [&](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
            seen.push_back(m);
            return fake.hosts.callWindowProc(previous, w, m, wp, lp);
        });
    previous = fake.hosts.setWindowProc(box->id(), mine);
    ASSERT_NE(previous, 0u);

    fake.hosts.send(box->id(), kWmPaint);
    fake.hosts.send(box->id(), kWmClose);
    // The test sends two messages but three arrive: the default procedure answers kWmClose by
    // destroying the box, which calls the lambda again with kWmDestroy.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{kWmPaint, kWmClose, kWmDestroy}));
    EXPECT_FALSE(fake.hosts.isWindow(box->id())) << "the default close destroys the window";
    EXPECT_TRUE(fake.hosts.isWindow(host));
    EXPECT_EQ(fake.hosts.setWindowProc(box->id(), previous), 0u) << "a vanished window";
}

TEST(FakeHostWindowsTest, OnlyOurOwnWindowsHaveProceduresToReplace) {
    FakePlatform fake;
    const WindowId host = fake.hosts.addHost(100, 80);
    const std::uintptr_t before = fake.hosts.procOf(host);
    const std::uintptr_t mine = fake.hosts.registerWindowProc(
        [](WindowId, std::uint32_t, std::uintptr_t, std::intptr_t) { return 7; });
    EXPECT_EQ(fake.hosts.setWindowProc(host, mine), 0u);
    EXPECT_EQ(fake.hosts.procOf(host), before);
    // Calling through a token does not need it to be installed: 7 comes back although the host
    // refused it.
    EXPECT_EQ(fake.hosts.callWindowProc(mine, host, kWmPaint, 0, 0), 7);
    EXPECT_EQ(fake.hosts.callWindowProc(0xDEAD, host, kWmPaint, 0, 0), 0) << "unknown token";
}

TEST(FakeHostWindowsTest, DestroyingAHostTellsEveryWindowInItsTreeFirst) {
    FakePlatform fake;
    const WindowId host = fake.hosts.addHost(100, 80);
    auto form = fake.hosts.createHiddenFormWindow();
    auto box = fake.hosts.createPictureBox(form->id());
    auto inner = fake.hosts.createPictureBox(box->id());
    // The move takes inner along with box, while form stays outside the host's tree and so
    // survives.
    fake.hosts.setParent(box->id(), host);

    std::vector<std::pair<WindowId, bool>> destroyed;  // window, and whether the host still existed
    for (WindowId w : {box->id(), inner->id()}) {
        const std::uintptr_t mine = fake.hosts.registerWindowProc(
            [&](WindowId target, std::uint32_t m, std::uintptr_t, std::intptr_t) {
                if (m == kWmDestroy) destroyed.emplace_back(target, fake.hosts.isWindow(host));
                return 0;
            });
        fake.hosts.setWindowProc(w, mine);
    }
    fake.hosts.destroy(host);
    // The order is parent before child, and true means the host was still a window when they were
    // told.
    EXPECT_EQ(destroyed,
              (std::vector<std::pair<WindowId, bool>>{{box->id(), true}, {inner->id(), true}}));
    EXPECT_FALSE(fake.hosts.isWindow(box->id()));
    EXPECT_FALSE(fake.hosts.isWindow(inner->id()));
    EXPECT_TRUE(fake.hosts.isWindow(form->id()));
    EXPECT_EQ(fake.hosts.clientRect(host).width(), 0);
}

}  // namespace
}  // namespace vexa::fake
