#pragma once
// A mark sent through Qt's own connection to the display, to know when Qt has handed on every
// event the server had sent it before the mark.
//
// Qt reads the display on a thread of its own and hands the events to the main thread in
// batches; an event pass of the main thread sees only what that thread had handed over when the
// pass began. The server sends a client its events in order, and it handles a request only
// after what it sent before: so once a mark sent now comes back through Qt's queue, everything
// the server had sent Qt up to now has come through that queue too. The mark is a client
// message that this program sends to an unmapped window of its own; nobody else sees it.
#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace vexa::x11 {

class EventFence final : public QAbstractNativeEventFilter {
public:
    EventFence() = default;
    ~EventFence() override;
    EventFence(const EventFence&) = delete;
    EventFence& operator=(const EventFence&) = delete;

    // Sends a mark; false where there is no Qt connection to the display (no GUI application,
    // another platform than xcb), and nothing then is to wait for.
    bool send();
    // Whether the last mark sent has come back through Qt's queue (true when none is out).
    bool passed() const { return seen_ == sent_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    bool ready();

    std::uint32_t window_ = 0;  // on Qt's connection, made by the first mark
    std::uint32_t sent_ = 0;
    std::uint32_t seen_ = 0;
};

}  // namespace vexa::x11
