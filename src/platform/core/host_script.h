#pragma once
// The page side of a host object, for every desktop whose engine runs a script of ours in the
// page (WebKitGTK, WebView2): the script that gives a page window.external, and the message it
// posts for a call. The desktop injects the script into every frame at document start, hands it
// its engine's way of posting a message, and gives each message back to ReadHostScriptMessage.
// A message to the host has no synchronous answer, so the script refuses at once what the host
// would refuse (an unknown name, a wrong count, a value without a text form, a bad address).
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/host_call.h"

namespace win {

// A method the host object offers to the pages of a web view.
struct ExternalMethod {
    std::wstring name;
    int parameterCount = 0;
    // The argument (counted from 0) that is an address, or -1. The host takes an address only
    // when, cut at its first NUL, it is empty or begins with one of `addressPrefixes` in any
    // ASCII letter case.
    int addressArgument = -1;
    std::vector<std::wstring> addressPrefixes;

    bool operator==(const ExternalMethod&) const = default;
};

// The script for a view whose pages call `methods`. `postFunction` is a JavaScript expression,
// evaluated once before any of the page's own script runs, that gives the engine's function
// taking one message object (a falsy value: the page gets no host object). Every message carries
// `secret`, which the page cannot read. A frame gets the object only when it and every frame
// between it and the top have the top page's origin (an opaque origin never matches).
std::string HostObjectScript(const std::vector<ExternalMethod>& methods, std::string_view secret,
                             std::string_view postFunction);

// The longest message text a relay passes on, in UTF-16 code units, and the most bytes the host
// reads of one (its UTF-8 form is at most three bytes a unit). A host call is a name and a few
// short texts; anything longer is not the host script's.
inline constexpr std::size_t kMaxHostMessageLength = 64 * 1024;
inline constexpr std::size_t kMaxHostMessageBytes = 3 * kMaxHostMessageLength;

// For an engine that can keep the host's message channel out of the pages' reach (a script world
// of the host's own): a script for that world that passes on the texts the page side's
// `postFunction` of HostObjectScript (HostRelaySender) sends as the detail of a `eventName` event
// on the document, up to kMaxHostMessageLength, in the frames the host object is for.
// `postFunction` is the channel's function, as for HostObjectScript.
std::string HostRelayScript(std::string_view eventName, std::string_view postFunction);
// The page side's post function (for HostObjectScript) that sends to that relay.
std::string HostRelaySender(std::string_view eventName);

// Reads a message the host script posted, as JSON text (the engine's own serialisation of the
// message object). False when it is longer than kMaxHostMessageBytes, does not carry `secret`,
// is malformed, or holds a value the
// host cannot turn into text (the page has already been told so). `secret` must not be empty.
bool ReadHostScriptMessage(std::string_view json, std::string_view secret, std::wstring& name,
                           std::vector<ScriptValue>& args);

}  // namespace win
