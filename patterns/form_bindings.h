#pragma once
// The binding of a form's controls to its record: which controls of the window show and
// edit which field of the primary file or which local number of the form, how a value is
// shown in its control (through its picture, by runtime::displayText) and how the text
// of a control is read back into its field (through the same picture), and the mark an
// entry carries while its text is refused.
//
// Controls bound, in window order: entries (QLineEdit) bound to a field of the primary
// file or to a local number, multi-line texts (QPlainTextEdit, or a ui::TextViewer that
// only shows) bound to a memo, and display texts (QLabel) shown through their picture.
// An entry flagged Tidy has its text trimmed and its runs of blanks made one when it is
// read back. A control bound to another file's field is not bound here: it is the
// form's own.
//
// Only what the user edited is read back: a control whose text is still the text it was
// last shown with (or last stored from) leaves its field as it is. A value another tool
// stored in a form its picture would not write (leading blanks, a phone written
// "(555) 123-4567" or of seven digits) therefore stays as stored until the user changes
// it, and is checked only then.
//
// The bindings know nothing of requests, OK or Cancel: that is the form pattern's flow
// (form_pattern.h), which owns one FormBindings for its window.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/record_buffer.h"
#include "platform/runtime/decimal.h"
#include "platform/ui/window.h"

namespace vx::runtime {
class Picture;
}

namespace vx::patterns {

// A local number of the form bound to an entry ("RCLDAYS"): starts at 0 each time the
// form opens; the entry refuses what does not fit `digits` digits with `places` places.
struct FormLocal {
    QString binding;
    int digits = 3;
    int places = 0;
};

// The one look of a refused entry, for every window of the program: marked (the
// "vxRefused" property and the refused background) with `message` as its tool tip, or
// unmarked again.
void markRefused(QWidget* control, bool refused, const QString& message);

class FormBindings {
public:
    enum class Kind { Line, Memo, Display };
    struct Entry {
        QPointer<QWidget> widget;
        QString label;
        Kind kind = Kind::Line;
        int field = -1;  // a field of the primary file, or -1 for a local
        int local = -1;  // index into the locals
        // The control's picture, parsed once when bound (none when it does not parse):
        // what every show and read goes through.
        std::shared_ptr<const runtime::Picture> parsedPicture;
        QString name;  // what the user knows it by: its prompt ("Time Out"), or its label
        bool tidy = false;
        QString shownText;  // the text of the control that stands for its field as it is
        // A display's field as it showed it last (with shownText its text then).
        std::optional<storage::Value> shownValue;
        bool input() const { return kind != Kind::Display; }
    };

    // `buffer` is the primary file's record buffer; it must outlive the bindings.
    FormBindings(data::RecordBuffer& buffer, std::vector<FormLocal> locals);

    // Binds the controls of `window` in window order. With `readOnly` the entries and
    // texts of fields take no typing (the locals still do: they are not the record).
    void bind(ui::Window& window, bool readOnly);

    std::vector<Entry>& entries() { return m_entries; }

    // The entry's control shows its field or local as it is in the buffer now; an entry
    // loses its refused mark.
    void show(Entry& entry);
    // Whether the user changed the control's text since it was shown or stored.
    bool edited(const Entry& entry) const;
    // The control's text as it stands, and the same typed into it as the user would (it
    // counts as edited when it differs from what was shown).
    QString text(const Entry& entry) const;
    void type(Entry& entry, const QString& text);
    // An edited entry's text into its field (in the buffer) or local; false, with the
    // entry marked, when its picture or its field refuses the text (the field keeps its
    // value). An entry the user did not edit leaves its field as it is and is true.
    bool store(Entry& entry);

    // The value of a local number (0 for an unknown name).
    runtime::Decimal local(const QString& binding) const;

private:
    // The control's text into its field or local, edited or not.
    bool read(Entry& entry);
    void setRefused(Entry& entry, bool refused, const std::string& message);

    data::RecordBuffer& m_buffer;
    std::vector<FormLocal> m_localDefs;
    std::vector<runtime::Decimal> m_locals;  // values of m_localDefs
    std::vector<Entry> m_entries;
};

}  // namespace vx::patterns
