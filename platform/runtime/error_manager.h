#pragma once
// The one error manager of the process: fills %File, %Message and %ErrorText into a
// message text and hands it to the installed sink. A fatal message ends the program
// through one exit path (a replaceable handler, so tests can observe it).

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "message_sink.h"

namespace vx::runtime {

class ErrorManager {
public:
    ErrorManager();
    explicit ErrorManager(MessageSink* sink);

    void setSink(MessageSink* sink);  // not owned; nullptr answers every question No / Cancel
    MessageSink* sink() const { return m_sink; }

    // Called after a fatal message was acknowledged. The default ends the process with
    // exit code 0 (the program always ends with 0).
    void setFatalHandler(std::function<void()> handler);

    // The procedure that is running, registered on entry and cleared on exit.
    void setProcedure(std::string name) { m_procedure = std::move(name); }
    const std::string& procedure() const { return m_procedure; }

    struct Fields {
        std::string file;       // %File
        std::string message;    // %Message
        std::string errorText;  // %ErrorText
    };

    // Fills the fields into the text, shows it and returns the answer. For Fatal the
    // closing sentence is appended and the fatal handler runs after the answer.
    Answer show(const std::string& title, const std::string& text, MessageKind kind,
                const Fields& fields = {});

    static std::string fill(const std::string& text, const Fields& fields);

    // While a Deferral lives, notices and fatal messages are kept back (a notice answers
    // Ok at once) and shown in order when the last one ends. Held across a write
    // transaction and declared before it, so that the transaction has ended before any
    // message waits for the user: a box that stays up inside one locks every other
    // station out of its files. A question cannot wait for its answer and is shown at
    // once; callers end their transaction before they ask.
    class Deferral {
    public:
        explicit Deferral(ErrorManager& errors) : m_errors(errors) { ++m_errors.m_deferring; }
        ~Deferral() {
            if (--m_errors.m_deferring == 0) m_errors.flush();
        }
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;

    private:
        ErrorManager& m_errors;
    };
    bool deferring() const { return m_deferring > 0; }

private:
    Answer present(const Message& m);
    void flush();

    int m_deferring = 0;
    std::vector<Message> m_deferred;
    MessageSink* m_sink = nullptr;
    std::function<void()> m_fatal;
    std::string m_procedure;
};

// A sink for tests and headless runs: records every message and gives scripted answers
// in order (then a default answer).
class ScriptedSink : public MessageSink {
public:
    Answer show(const Message& message) override;
    // Runs while each message is "up", before it is answered: a test does there what
    // another station does while a user looks at the box.
    void setWhileShown(std::function<void(const Message&)> f) { m_whileShown = std::move(f); }
    void script(std::initializer_list<Answer> answers);
    void setDefault(Answer a) { m_default = a; }
    const std::vector<Message>& messages() const { return m_messages; }
    void clear() {
        m_messages.clear();
        m_answers.clear();
    }

private:
    std::vector<Message> m_messages;
    std::function<void(const Message&)> m_whileShown;
    std::vector<Answer> m_answers;
    size_t m_next = 0;
    Answer m_default = Answer::No;
};

}  // namespace vx::runtime
