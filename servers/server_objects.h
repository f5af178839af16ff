#pragma once
// How many objects of the servers here are alive, and how many of those
// have lost their client (a notification failed). A process that hosts
// them ends when none is left that still serves a client.

namespace tickora::servers {

struct ServerObjects {
    static void created();
    static void destroyed(bool wasAbandoned);
    static void abandoned();
    static int alive();
    // Alive and still serving a client.
    static int serving();
};

}  // namespace tickora::servers
