#pragma once
// What a program asks of the X server and what the server refuses it, seen from outside through
// the server's RECORD extension, without touching the program: the core requests of the kinds
// asked for, every error the server sends it (also those that Qt's handler or Mesa swallows), and
// the end of its connection. The program may be this very process (Qt's connection is a client
// like any other).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

class ClientRecord {
public:
    struct Error {
        int code;                // BadWindow, BadDrawable...
        int majorOpcode;         // of the refused request
        std::uint32_t resource;  // the id the request named
    };

    // Records, from now on, the clients that made the given windows: their errors, their ends,
    // and their core requests whose major opcodes lie in [firstRequest, lastRequest] (none
    // when firstRequest is 0). display: as DISPLAY writes it; empty for $DISPLAY.
    ClientRecord(const std::string& display, const std::vector<unsigned long>& windowsOfClients,
                 int firstRequest = 0, int lastRequest = 0);
    ~ClientRecord();
    ClientRecord(const ClientRecord&) = delete;
    ClientRecord& operator=(const ClientRecord&) = delete;

    // False when the server has no RECORD extension or refused the recording; why() says more.
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

    // Takes in what the server has recorded so far, once it has been quiet for `quiet`: it
    // hands the record over as it goes, so whatever the server has done by now arrives.
    void collect(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

    // As of the last collect():
    const std::vector<Error>& errors() const;
    // How many requests of that major opcode were made.
    int requests(int majorOpcode) const;
    // How many of the clients have closed their connections: that their ends were seen shows
    // that the record covered them.
    int clientsEnded() const;
    // Forgets what was collected.
    void clear();

    struct Connections;  // the recording's own, in the source

private:
    std::unique_ptr<Connections> x_;
    bool ok_ = false;
    std::string why_;
};

}  // namespace vexa::test
