/*
 * Keeps the SMTP conversation as a state machine that never touches a socket. SmtpReplyReader cuts
 * received bytes into complete replies, and SmtpDialogue turns each reply into the next action for
 * the client: lines to send, a switch to TLS, or a finish with a failure kind and text. step_
 * names what the last command waits for, so a timeout or TLS failure can be reported for that
 * step. Recipients are sent To first, then CC, then BCC, each with its own RCPT.
 */
#include "common/notify/SmtpDialogue.h"

#include "common/notify/MailComposer.h"

#include <algorithm>
#include <cctype>

namespace common::notify {
namespace {

bool IsDigits3(std::string_view s)
{
    return s.size() >= 3 && std::isdigit(static_cast<unsigned char>(s[0]))
        && std::isdigit(static_cast<unsigned char>(s[1])) && std::isdigit(static_cast<unsigned char>(s[2]));
}

std::string Upper(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

} // namespace

bool SmtpReply::advertises(std::string_view keyword) const
{
    // Checks the first word after the code and separator of each reply line: "250-STARTTLS" gives
    // "STARTTLS", and "250-AUTH LOGIN PLAIN" gives "AUTH". Case is ignored, and lines of four
    // characters or fewer carry no keyword.
    const std::string want = Upper(keyword);
    for (const auto& line : lines) {
        if (line.size() <= 4)
            continue;
        const std::string word = Upper(line.substr(4, line.find(' ', 4) - 4));
        if (word == want)
            return true;
    }
    return false;
}

void SmtpReplyReader::append(std::string_view bytes)
{
    pending_.append(bytes);
}

void SmtpReplyReader::clear()
{
    pending_.clear();
    building_ = {};
}

// Returns nothing until a whole reply has arrived. Lines of an unfinished multiline reply stay in
// building_ between calls. "250-a\r\n250 b\r\n" yields one reply with two lines and code 250.
std::optional<SmtpReply> SmtpReplyReader::next()
{
    for (;;) {
        const size_t nl = pending_.find('\n');
        if (nl == std::string::npos)
            return std::nullopt;
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        building_.lines.push_back(line);
        // "250-..." continues a reply; "250 ..." or a bare "250" ends it. A line without a
        // code ends the reply too: it is answered as the unreadable reply it is.
        const bool continues = IsDigits3(line) && line.size() > 3 && line[3] == '-';
        if (continues)
            continue;
        SmtpReply done = std::move(building_);
        building_ = {};
        // The code comes from the last line. An unreadable last line gives 0, which no step
        // accepts.
        done.code = IsDigits3(line) ? std::stoi(line.substr(0, 3)) : 0;
        return done;
    }
}

SmtpDialogue::SmtpDialogue(SmtpDialogueInput input)
    : in_(std::move(input))
{
}

// Moving to Done means any later reply is answered with a Quit failure.
SmtpAction SmtpDialogue::fail(SmtpFailure failure, std::string text)
{
    step_ = Step::Done;
    SmtpAction a;
    a.kind = SmtpAction::Finish;
    a.failure = failure;
    a.error = std::move(text);
    return a;
}

SmtpAction SmtpDialogue::send(Step next, std::vector<std::string> lines)
{
    step_ = next;
    SmtpAction a;
    a.lines = std::move(lines);
    return a;
}

std::string SmtpDialogue::failureTextFor(Step step) const
{
    switch (step) {
    case Step::Greeting:
        return "Error connect to SMTP server : " + in_.serverName;
    case Step::Ehlo:
    case Step::Helo:
    case Step::StartTls:
        return "Error hand shaking with SMTP server : " + in_.serverName;
    case Step::AuthLogin:
        return "Error unknown error when perform authencation";
    case Step::AuthUser:
        return "Error on authencating user";
    case Step::AuthPassword:
        return "Error on authencating password";
    case Step::MailFrom:
        return "Error on setting set send from";
    case Step::Rcpt:
        // rcptIndex_ is already one past the address just sent. With two To addresses and one CC,
        // the CC command leaves rcptIndex_ at 3, which fails the first test and passes the second,
        // so the text is "CC".
        if (rcptIndex_ <= in_.to.size())
            return "Error set To recipients";
        if (rcptIndex_ <= in_.to.size() + in_.cc.size())
            return "Error set CC recipients";
        return "Error set BCC recipients";
    case Step::Data:
        return "Error starting send body";
    case Step::Message:
        return "Error on finishing sending mail";
    case Step::Quit:
        return "Error on quit connection";
    case Step::Done:
        break;
    }
    return {};
}

SmtpFailure SmtpDialogue::failureKindFor(Step step) const
{
    switch (step) {
    case Step::Greeting:
        return SmtpFailure::Connect;
    case Step::Ehlo:
    case Step::Helo:
    case Step::StartTls:
        return SmtpFailure::Handshake;
    case Step::AuthLogin:
    case Step::AuthUser:
    case Step::AuthPassword:
        return SmtpFailure::Login;
    case Step::MailFrom:
        return SmtpFailure::Sender;
    case Step::Rcpt:
        return SmtpFailure::Recipient;
    case Step::Data:
        return SmtpFailure::Data;
    case Step::Message:
        return SmtpFailure::Finish;
    case Step::Quit:
        return SmtpFailure::Quit;
    case Step::Done:
        break;
    }
    return SmtpFailure::None;
}

SmtpAction SmtpDialogue::onTimeout() const
{
    SmtpAction a;
    a.kind = SmtpAction::Finish;
    a.failure = failureKindFor(step_);
    a.error = failureTextFor(step_);
    return a;
}

SmtpAction SmtpDialogue::onTlsFailed() const
{
    return onTimeout();
}

SmtpAction SmtpDialogue::onTlsReady()
{
    secured_ = true;
    return send(Step::Ehlo, { "EHLO " + in_.heloName });
}

SmtpAction SmtpDialogue::afterHandshake()
{
    // A login is attempted only when both the user and the password are set.
    if (!in_.user.empty() && !in_.password.empty())
        return send(Step::AuthLogin, { "AUTH LOGIN" });
    return mailFrom();
}

SmtpAction SmtpDialogue::mailFrom()
{
    return send(Step::MailFrom, { "MAIL FROM:<" + HeaderSafe(in_.mailFrom) + ">" });
}

SmtpAction SmtpDialogue::nextRecipient()
{
    // After the last address, DATA follows; with no recipients at all, DATA comes right after MAIL
    // FROM.
    const size_t all = in_.to.size() + in_.cc.size() + in_.bcc.size();
    if (rcptIndex_ >= all)
        return send(Step::Data, { "DATA" });
    const size_t i = rcptIndex_++;
    // One running index walks the three lists as if they were joined: with 2 To and 1 CC, index 2
    // is cc[0] and index 3 is bcc[0].
    const std::string& address = i < in_.to.size()
        ? in_.to[i]
        : (i < in_.to.size() + in_.cc.size() ? in_.cc[i - in_.to.size()]
                                             : in_.bcc[i - in_.to.size() - in_.cc.size()]);
    return send(Step::Rcpt, { "RCPT TO:<" + HeaderSafe(address) + ">" });
}

SmtpAction SmtpDialogue::onReply(const SmtpReply& reply)
{
    const int code = reply.code;
    const auto refused = [&] { return fail(failureKindFor(step_), failureTextFor(step_)); };
    switch (step_) {
    case Step::Greeting:
        if (code != 220)
            return refused();
        return send(Step::Ehlo, { "EHLO " + in_.heloName });
    case Step::Ehlo:
        if (code == 250) {
            // secured_ stops the EHLO sent after the handshake from asking for STARTTLS again and
            // from falling back to HELO.
            if (!secured_ && in_.tlsAvailable && reply.advertises("STARTTLS"))
                return send(Step::StartTls, { "STARTTLS" });
            return afterHandshake();
        }
        // A server that does not know EHLO is greeted the old way.
        if (!secured_ && code >= 500)
            return send(Step::Helo, { "HELO " + in_.heloName });
        return refused();
    case Step::Helo:
        if (code != 250)
            return refused();
        return afterHandshake();
    case Step::StartTls: {
        if (code != 220)
            return refused();
        // The server's answer after the handshake is judged by the EHLO step, which onTlsReady
        // sends.
        step_ = Step::Ehlo;
        SmtpAction a;
        a.kind = SmtpAction::StartTls;
        return a;
    }
    case Step::AuthLogin:
        // AUTH LOGIN sends the user and the password, each as one base64 line after a 334 prompt.
        if (code == 334)
            return send(Step::AuthUser, { EncodeBase64(in_.user) });
        if (code == 502) // the server takes mail without a login
            return mailFrom();
        return refused();
    case Step::AuthUser:
        if (code != 334)
            return refused();
        return send(Step::AuthPassword, { EncodeBase64(in_.password) });
    case Step::AuthPassword:
        if (code != 235)
            return refused();
        return mailFrom();
    case Step::MailFrom:
        if (code != 250)
            return refused();
        return nextRecipient();
    case Step::Rcpt:
        if (code != 250 && code != 251)
            return refused();
        return nextRecipient();
    case Step::Data: {
        if (code != 354)
            return refused();
        std::vector<std::string> lines;
        lines.reserve(in_.message.size() + 1);
        for (const auto& l : in_.message)
            lines.push_back(DotStuff(l));
        lines.emplace_back(".");
        return send(Step::Message, std::move(lines));
    }
    case Step::Message:
        if (code != 250)
            return refused();
        return send(Step::Quit, { "QUIT" });
    case Step::Quit: {
        if (code != 221)
            return refused();
        // Success is reported only after the server confirms QUIT with 221, not as soon as it
        // accepts the message.
        step_ = Step::Done;
        SmtpAction a;
        a.kind = SmtpAction::Finish;
        a.success = true;
        return a;
    }
    case Step::Done:
        break;
    }
    // Reached only in Done. The empty text leaves the client's previous error message in place.
    return fail(SmtpFailure::Quit, {});
}

} // namespace common::notify
