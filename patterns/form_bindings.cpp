#include "patterns/form_bindings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/runtime/picture.h"
#include "platform/ui/text_viewer.h"

namespace vx::patterns {

namespace {
const QColor kRefusedColour(0xff, 0xd0, 0xd0);

// A number typed into a text-picture entry of a number field: optional sign, digits,
// optional decimals; blank is 0.
bool isNumberText(const std::string& text, int places) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return true;
    return runtime::Decimal::parse(text, runtime::Decimal::kMaxDigits, places).has_value();
}

// A prompt's text as the user reads it: "&Time Out:" is "Time Out".
QString promptName(QString text) {
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

QString controlText(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(w)) return text->toPlainText();
    if (auto* text = qobject_cast<const ui::TextViewer*>(w)) return text->toPlainText();
    return {};
}
}  // namespace

void markRefused(QWidget* control, bool refused, const QString& message) {
    if (!control) return;
    // The background colour and nothing else: a style sheet would also take the control's
    // font from the application instead of its window, and keep it after the mark goes.
    if (refused) {
        QPalette p = control->palette();
        p.setColor(QPalette::Base, kRefusedColour);
        control->setPalette(p);
    } else if (control->property("vxRefused").toBool()) {
        control->setPalette(QPalette());  // back to what its window gives it
    }
    control->setToolTip(refused ? message : QString());
    control->setProperty("vxRefused", refused);
}

FormBindings::FormBindings(data::RecordBuffer& buffer, std::vector<FormLocal> locals)
    : m_buffer(buffer), m_localDefs(std::move(locals)), m_locals(m_localDefs.size()) {}

void FormBindings::bind(ui::Window& window, bool readOnly) {
    QString prompt;  // the last prompt before the control, in window order
    for (const ui::ControlDef& c : window.definition().controls) {
        if (c.kind == ui::ControlKind::Prompt) prompt = promptName(c.text);
        if (c.binding.isEmpty()) continue;
        Entry e;
        e.label = c.label;
        e.name = prompt.isEmpty() ? QString(c.label).remove(QLatin1Char('?')) : prompt;
        prompt.clear();
        e.tidy = c.has(ui::Tidy);
        e.field = m_buffer.indexOf(c.binding.toStdString());
        for (size_t i = 0; i < m_localDefs.size(); ++i)
            if (m_localDefs[i].binding.compare(c.binding, Qt::CaseInsensitive) == 0)
                e.local = int(i);
        if (e.field < 0 && e.local < 0) continue;  // another file's: the form's own
        QWidget* w = window.control(c.label);
        if (c.kind == ui::ControlKind::Entry && qobject_cast<QLineEdit*>(w))
            e.kind = Kind::Line;
        else if (c.kind == ui::ControlKind::Text &&
                 (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<ui::TextViewer*>(w)) &&
                 e.field >= 0 && m_buffer.def().field(e.field).isMemo())
            e.kind = Kind::Memo;
        else if (c.kind == ui::ControlKind::Display && qobject_cast<QLabel*>(w))
            e.kind = Kind::Display;
        else
            continue;
        e.widget = w;
        if (auto pic = runtime::Picture::fromText(c.picture.toStdString()))
            e.parsedPicture = std::make_shared<const runtime::Picture>(std::move(*pic));
        const bool noTyping = readOnly && e.local < 0;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (const runtime::Picture* pic = e.parsedPicture.get();
                pic && pic->kind() == runtime::Picture::Kind::Text && pic->width() > 0)
                edit->setMaxLength(pic->width());
            if (noTyping) edit->setReadOnly(true);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            if (noTyping) text->setReadOnly(true);
        }
        m_entries.push_back(e);
    }
}

void FormBindings::show(Entry& entry) {
    if (!entry.widget) return;
    if (entry.kind == Kind::Memo) {
        const QString memo = QString::fromStdString(m_buffer.memo(entry.field));
        if (auto* viewer = qobject_cast<ui::TextViewer*>(entry.widget.data()))
            viewer->setPlainText(memo);
        else
            static_cast<QPlainTextEdit*>(entry.widget.data())->setPlainText(memo);
        entry.shownText = controlText(entry.widget);
        return;
    }
    // A display whose field holds what it showed last (and whose text nobody changed
    // since) shows it still: a window stepping records formats only what changed.
    const storage::Record& record = m_buffer.record();
    const storage::Value* stored = entry.kind == Kind::Display && entry.local < 0 &&
                                           entry.field >= 0 &&
                                           size_t(entry.field) < record.values.size()
                                       ? &record.values[size_t(entry.field)]
                                       : nullptr;
    // (A display is a label: bind() takes no other.)
    if (stored && entry.shownValue && *entry.shownValue == *stored &&
        static_cast<const QLabel*>(entry.widget.data())->text() == entry.shownText)
        return;
    const runtime::Value value = entry.local >= 0 ? runtime::Value(m_locals[size_t(entry.local)])
                                                  : m_buffer.value(entry.field);
    const QString text =
        QString::fromStdString(runtime::displayText(value, entry.parsedPicture.get())).trimmed();
    if (auto* label = qobject_cast<QLabel*>(entry.widget.data())) {
        label->setText(text);
        if (stored) {
            entry.shownValue = *stored;
            entry.shownText = label->text();
        }
        return;
    }
    auto* edit = static_cast<QLineEdit*>(entry.widget.data());
    edit->setText(text);
    edit->setCursorPosition(0);  // a text wider than the box shows its start
    // As the control holds it (cut to its length), so that an untouched entry is never
    // taken for an edited one.
    entry.shownText = edit->text();
    setRefused(entry, false, {});
}

bool FormBindings::edited(const Entry& entry) const {
    return entry.widget && entry.input() && controlText(entry.widget) != entry.shownText;
}

QString FormBindings::text(const Entry& entry) const { return controlText(entry.widget); }

void FormBindings::type(Entry& entry, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(entry.widget.data()))
        edit->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(entry.widget.data()))
        memo->setPlainText(text);
}

void FormBindings::setRefused(Entry& entry, bool refused, const std::string& message) {
    markRefused(entry.widget, refused, QString::fromStdString(message));
}

bool FormBindings::store(Entry& entry) {
    if (!entry.widget || !entry.input()) return true;
    if (!edited(entry)) {
        setRefused(entry, false, {});
        return true;
    }
    const bool ok = read(entry);
    // From now on the text stands for what the field holds: typing it again is an edit.
    if (ok) entry.shownText = controlText(entry.widget);
    return ok;
}

bool FormBindings::read(Entry& entry) {
    data::RecordBuffer& b = m_buffer;
    if (entry.kind == Kind::Memo) {
        // A memo longer than its field holds is cut to it, as the record layouts say.
        return b.setMemo(entry.field, controlText(entry.widget).toStdString());
    }
    auto* edit = static_cast<QLineEdit*>(entry.widget.data());
    if (entry.tidy) {
        const QString tidied = edit->text().simplified();
        if (tidied != edit->text()) edit->setText(tidied);
    }
    const std::string typed = edit->text().toStdString();
    const runtime::Picture* pic = entry.parsedPicture.get();

    if (entry.local >= 0) {
        const FormLocal& l = m_localDefs[size_t(entry.local)];
        runtime::ParseResult r;
        if (pic) {
            r = pic->parse(typed, runtime::NumberLimit::decimal(l.digits, l.places));
        } else if (auto d = runtime::Decimal::parse(typed, l.digits, l.places)) {
            r.value = runtime::Value(*d);
        } else {
            r.message = "Not a number of " + std::to_string(l.digits) + " digits";
        }
        const bool ok = r.ok() && r.value->isDecimal();
        if (ok) m_locals[size_t(entry.local)] = r.value->decimal();
        setRefused(entry, !ok, ok ? std::string() : r.message);
        return ok;
    }

    const data::FieldDef& fd = b.def().field(entry.field);
    if (!pic) {
        const bool ok = b.setText(entry.field, typed);
        setRefused(entry, !ok, "Does not fit the field");
        return ok;
    }
    runtime::ParseResult r = pic->parse(typed);
    bool ok = r.ok();
    std::string message = r.message;
    if (ok) {
        const runtime::Value& v = *r.value;
        if (v.isText() && !fd.isTextual()) {
            // A number field shown as text: only a number goes in, never a text read as 0.
            ok = isNumberText(v.text(), fd.places) && b.setText(entry.field, v.text());
            if (!ok) message = "Not a number that fits the field";
        } else if (v.isText()) {
            ok = b.setText(entry.field, v.text());
        } else if (v.isDecimal() && fd.type == data::FieldType::Decimal) {
            auto units = v.decimal().rounded(fd.places);
            ok = units && b.setDecimal(entry.field, units->units());
        } else if (v.isDecimal()) {
            ok = b.setText(entry.field, v.decimal().toString());
        } else {
            ok = b.setNumber(entry.field, v.integer());
        }
        if (!ok && message.empty()) message = "Does not fit the field";
    }
    // Refused input stays in the entry, marked, and never reaches the record.
    setRefused(entry, !ok, message);
    return ok;
}

runtime::Decimal FormBindings::local(const QString& binding) const {
    for (size_t i = 0; i < m_localDefs.size(); ++i)
        if (m_localDefs[i].binding.compare(binding, Qt::CaseInsensitive) == 0) return m_locals[i];
    return {};
}

}  // namespace vx::patterns
