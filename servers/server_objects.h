#pragma once
// How many objects of the servers here are alive, and how many of those
// have lost their client (a notification failed). A process that hosts
// them ends when none is left that still serves a client.

namespace tickora::servers {

// Counted from any thread, each count an atomic of its own.
struct ServerObjects {
    static void created();
    static void destroyed(bool wasAbandoned);
    static void abandoned();
    static int alive();
    // Alive and still serving a client.
    static int serving();
};

}  // namespace tickora::servers
