#pragma once
// Where messages go. The GUI installs a sink that shows a message box; tests install
// one that records each message and answers as the test scripts it.

#include <string>

namespace vx::runtime {

enum class MessageKind {
    Question,      // Yes / No
    Notice,        // OK; the operation did not happen
    Fatal,         // OK, then the program ends
    SaveQuestion,  // Yes / No / Cancel, Cancel the default ("Save Record")
    Information,   // OK; the operation happened and this is what it did
};

enum class Answer { Ok, Yes, No, Cancel };

struct Message {
    std::string title;
    std::string text;  // fully filled in; a fatal text already ends with "  Press OK to end this
                       // application"
    MessageKind kind = MessageKind::Notice;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows the message and returns the user's answer (Ok for notices and fatal ones).
    virtual Answer show(const Message& message) = 0;
};

}  // namespace vx::runtime
