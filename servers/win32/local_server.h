#pragma once
// A COM local server: the classes it hosts, their registration and the
// serving loop. tickora-servers.exe and the tests' peers are built on it.
//
//   /regserver     register the classes: for all users where allowed, for
//                  the current user otherwise
//   /unregserver   remove them again
//   -Embedding     (started by COM) serve until no object is left that
//                  serves a client, or 60 s without any object
//
// A COM-started process has neither its client's working folder nor its
// environment: it works in the folder of its executable.

#include <span>

#include "platform/com.h"

namespace tickora::servers {

struct HostedClass {
    const wchar_t* progId;
    const wchar_t* description;
    CLSID clsid;
    HRESULT (*create)(REFIID riid, void** object);
};

// The process's main: runs the option given on the command line.
int runLocalServer(int argc, char** argv, std::span<const HostedClass> classes);

}  // namespace tickora::servers
