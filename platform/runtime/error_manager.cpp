/*
 * Fills the field markers into a message text and brings it to the installed sink, either at once
 * or after the last deferral ends. Both ways pass through present(), which picks the answer when
 * no sink is set and runs the fatal handler. The scripted sink at the end stands in for a user.
 */
#include "error_manager.h"

#include <cstdlib>

namespace vx::runtime {

namespace {
const char kFatalTail[] = "  Press OK to end this application";

void replaceAll(std::string& s, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains its own marker
    // is not expanded again and the loop ends.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}
}  // namespace

ErrorManager::ErrorManager() : m_fatal([] { std::exit(0); }) {}

ErrorManager::ErrorManager(MessageSink* sink) : ErrorManager() { m_sink = sink; }

void ErrorManager::setSink(MessageSink* sink) { m_sink = sink; }

void ErrorManager::setFatalHandler(std::function<void()> handler) { m_fatal = std::move(handler); }

std::string ErrorManager::fill(const std::string& text, const Fields& fields) {
    std::string out = text;
    // %ErrorText first: the storage text never contains the other two markers, but a
    // file name could in principle contain "%Message".
    replaceAll(out, "%ErrorText", fields.errorText);
    replaceAll(out, "%Message", fields.message);
    replaceAll(out, "%File", fields.file);
    return out;
}

Answer ErrorManager::show(const std::string& title, const std::string& text, MessageKind kind,
                          const Fields& fields) {
    Message m{title, fill(text, fields), kind};
    if (kind == MessageKind::Fatal) m.text += kFatalTail;
    // A fatal message kept back here answers Ok without running the handler, so the caller carries
    // on until the flush.
    if (m_deferring > 0 && (kind == MessageKind::Notice || kind == MessageKind::Information ||
                            kind == MessageKind::Fatal)) {
        m_deferred.push_back(std::move(m));
        return Answer::Ok;
    }
    return present(m);
}

Answer ErrorManager::present(const Message& m) {
    Answer a = Answer::No;
    if (m_sink) {
        a = m_sink->show(m);
    } else {
        a = (m.kind == MessageKind::SaveQuestion) ? Answer::Cancel
            : (m.kind == MessageKind::Question)   ? Answer::No
                                                  : Answer::Ok;
    }
    // Runs without a sink too; a handler that returns lets the answer reach the caller.
    if (m.kind == MessageKind::Fatal && m_fatal) m_fatal();
    return a;
}

void ErrorManager::flush() {
    // A message shown here may itself begin and end a deferral; take the list first.
    std::vector<Message> kept;
    kept.swap(m_deferred);
    for (const Message& m : kept) present(m);
}

Answer ScriptedSink::show(const Message& message) {
    m_messages.push_back(message);
    if (m_whileShown) m_whileShown(message);
    // Notices use up scripted answers as well: with one scripted Cancel, a notice followed by a
    // question gives the notice Cancel and the question the default.
    if (m_next < m_answers.size()) return m_answers[m_next++];
    if (message.kind == MessageKind::Notice || message.kind == MessageKind::Information ||
        message.kind == MessageKind::Fatal)
        return Answer::Ok;
    return m_default;
}

void ScriptedSink::script(std::initializer_list<Answer> answers) {
    m_answers.assign(answers);
    m_next = 0;
}

}  // namespace vx::runtime
