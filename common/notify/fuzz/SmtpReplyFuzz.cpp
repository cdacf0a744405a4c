// A mail server's replies, in reads of varying size, through the reply reader and the
// dialogue of one mail. The first byte sizes the reads and picks whether TLS comes up.
#include "common/notify/SmtpDialogue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace common::notify;
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const bool tlsComesUp = data[0] & 0x80;
    SmtpDialogueInput in;
    in.serverName = "mail.example";
    in.user = "alerts";
    in.password = "pw";
    in.mailFrom = "alerts@example.org";
    in.to = { "a@example.org", "b@example.org" };
    in.cc = { "c@example.org" };
    in.message = { "Subject: x", "", ".dot", "body" };
    in.tlsAvailable = data[0] & 0x40;
    SmtpDialogue dialogue(in);
    SmtpReplyReader reader;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::size_t pos = 0; pos < bytes.size() && !dialogue.finished(); pos += chunk) {
        reader.append(bytes.substr(pos, std::min(chunk, bytes.size() - pos)));
        while (auto reply = reader.next()) {
            (void)reply->advertises("AUTH");
            SmtpAction a = dialogue.onReply(*reply);
            if (a.kind == SmtpAction::StartTls) {
                a = tlsComesUp ? dialogue.onTlsReady() : dialogue.onTlsFailed();
                reader.clear();
            }
            if (a.kind == SmtpAction::Finish || dialogue.finished())
                break;
        }
    }
    if (!dialogue.finished())
        (void)dialogue.onTimeout();
    return 0;
}
