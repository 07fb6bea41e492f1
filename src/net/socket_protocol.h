// The download server's own protocol over plain TCP: one connection carries one request
// and its reply. The server greets ("ORMEX_SERVER" and eleven numbers, the last the length
// of a notice that follows), the client sends an 8-byte length field and the request (and,
// for a remote alignment, framed lines), the server answers with a 16-byte length header
// and the reply, then closes the connection.
//
// Everything the server sends is checked: the greeting's fields are bounded, notice and
// reply lengths outside their range are refused, every exchange runs under the bounds of its
// kind (TransferGuard: the largest reply, whether announced or not, the stall and the overall
// time-outs) and stops on Esc and on a quit signal, and a reply is written to a temporary
// file that replaces the target only when as many bytes came as the header announced.
#pragma once
#include <netdb.h>

#include <cstddef>
#include <string>

#include "platform/types.h"
#include "settings/settings.h"

namespace ormex {

// "MAC " followed by the version and beta numbers formatted "%4ld %4ld ".
std::string RequestHeader();

// The greeting as parsed: the server's version and beta numbers and the notice length.
struct Greeting {
    long version = 0;
    long beta = 0;
    long noticeLength = 0;
};
enum GreetingResult { kGreetingOk = 0, kGreetingWrongServer = 1, kGreetingMalformed = 2 };
// Parses the greeting bytes (at most 64 are looked at).
GreetingResult ParseGreeting(const char *bytes, size_t count, Greeting *out);
// Whether the server's program is newer than this one.
bool IsNewerVersion(long serverVersion, long serverBeta);
// The reply length of a 16-byte header, or -1 when it is not a decimal number in range.
long ParseReplyLength(const char *bytes, size_t count);

// One exchange with server for a transfer of that kind: the request (its answer comes back
// in request for "CHK_PDB " requests, which needs room for 18 bytes), the reply written to
// the file named in gPathAndFilename. 0 a reply was stored, 1 failure or cancel (a message
// was shown, but for a cancel or a quit signal), -1 the server sent no reply body (no file
// is left). *newVersion is 1 when the greeting announced a newer program (expectNotice 0
// only).
i32 ConnectToServer(SocketInfo *server, char *request, u8 rawBytes, u8 expectNotice, u8 *newVersion,
                    TransferKind kind);
// ConnectToServer, then the same exchange with gSocketInfo2 when the first failed (not when
// it was cancelled) and the second server is defined.
i16 ConnectToMultiServer(SocketInfo *server, char *request, u8 rawBytes, u8 expectNotice,
                         u8 *newVersion, TransferKind kind);
// Whether the file named in gPathAndFilename is the server's current copy of entry id.
u32 CheckCachedPDB(const char *prefix, const char *id);
// Downloads the newer version into the download folder ("newormex.gz") and says where it
// is; the running program is never replaced (installing is the package manager's job).
i32 DoUpdateProgram();
// Whether a server is defined (host not "0.0.0.0", port not 0).
bool ServerDefined(const SocketInfo &server);

// The download server's host name is looked up on a helper thread by this function
// (getaddrinfo's form); tests put a resolver of their own (nullptr: getaddrinfo back).
using HostResolver = int (*)(const char *node, const char *service, const addrinfo *hints,
                             addrinfo **found);
void SetHostResolver(HostResolver resolve);

} // namespace ormex
