#pragma once
// The SMTP conversation of one mail as a state machine: it is fed whole server replies and
// answers with what to send next. The client around it owns the socket and the timers, so
// every decision here is tested without a network.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::notify {

// One complete reply: the code of its final line and every line's text.
struct SmtpReply {
    int code = 0;
    std::vector<std::string> lines;
    bool advertises(std::string_view keyword) const;
};

// Collects received bytes into whole lines and whole (possibly multi-line) replies.
class SmtpReplyReader {
public:
    void append(std::string_view bytes);
    std::optional<SmtpReply> next();
    void clear();

private:
    std::string pending_;
    SmtpReply building_;
};

// What ended a dialogue. Only server-side failures (no connection, no greeting, a refused
// handshake or login) make the alert sender put a mail server aside for a while.
enum class SmtpFailure { None, Connect, Handshake, Login, Sender, Recipient, Data, Finish, Quit, Input };

inline bool IsServerFailure(SmtpFailure f)
{
    return f == SmtpFailure::Connect || f == SmtpFailure::Handshake || f == SmtpFailure::Login;
}

struct SmtpAction {
    enum Kind { Send, StartTls, Finish } kind = Send;
    std::vector<std::string> lines; // Send: lines without their CR LF
    bool success = false; // Finish
    SmtpFailure failure = SmtpFailure::None; // Finish
    std::string error; // Finish: the operator's text of the failure
};

struct SmtpDialogueInput {
    std::string serverName;
    std::string user, password;
    std::string mailFrom; // bare address for MAIL FROM
    std::vector<std::string> to, cc, bcc; // bare addresses
    std::vector<std::string> message; // composed lines, not yet dot-stuffed
    std::string heloName = "drumvane.localdomain";
    bool tlsAvailable = true; // the client can run STARTTLS
};

class SmtpDialogue {
public:
    explicit SmtpDialogue(SmtpDialogueInput input);

    SmtpAction onReply(const SmtpReply& reply);
    // The awaited reply did not come in time (or the connection never opened).
    SmtpAction onTimeout() const;
    // The TLS handshake after STARTTLS finished.
    SmtpAction onTlsReady();
    SmtpAction onTlsFailed() const;

    bool secured() const { return secured_; }
    bool finished() const { return step_ == Step::Done; }

private:
    enum class Step {
        Greeting,
        Ehlo,
        Helo,
        StartTls,
        AuthLogin,
        AuthUser,
        AuthPassword,
        MailFrom,
        Rcpt,
        Data,
        Message,
        Quit,
        Done
    };
    SmtpAction fail(SmtpFailure failure, std::string text);
    SmtpAction send(Step next, std::vector<std::string> lines);
    SmtpAction afterHandshake();
    SmtpAction mailFrom();
    SmtpAction nextRecipient();
    std::string failureTextFor(Step step) const;
    SmtpFailure failureKindFor(Step step) const;

    SmtpDialogueInput in_;
    Step step_ = Step::Greeting;
    bool secured_ = false;
    size_t rcptIndex_ = 0;
};

} // namespace common::notify
