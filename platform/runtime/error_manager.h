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

private:
    MessageSink* m_sink = nullptr;
    std::function<void()> m_fatal;
    std::string m_procedure;
};

// A sink for tests and headless runs: records every message and gives scripted answers
// in order (then a default answer).
class ScriptedSink : public MessageSink {
public:
    Answer show(const Message& message) override;
    void script(std::initializer_list<Answer> answers);
    void setDefault(Answer a) { m_default = a; }
    const std::vector<Message>& messages() const { return m_messages; }
    void clear() {
        m_messages.clear();
        m_answers.clear();
    }

private:
    std::vector<Message> m_messages;
    std::vector<Answer> m_answers;
    size_t m_next = 0;
    Answer m_default = Answer::No;
};

}  // namespace vx::runtime
