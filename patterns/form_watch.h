#pragma once
// A form open on a stored record is told at once when another station changes or deletes
// that record: a line across the top of the window ("?CHANGEDELSEWHERE") names the fields
// that differ from the record as the form read it, by the names the form shows them
// under, or says that it was deleted; the window's title says so too, for as long as it
// holds. A click on the line puts it away (the title keeps it). Nothing the user typed
// is touched, and OK still goes through the change check at the write.
//
// Only after the file's watch has told of another station's commit is the record read
// again (by its position, into a record of its own, never into the shared buffer).

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "data/data_files.h"

class QLabel;

namespace vx::patterns {

// The fields (indexes) whose values differ between two records of one layout, memos
// included.
std::vector<int> changedFields(const storage::Record& was, const storage::Record& now);

class FormWatch : public QObject {
public:
    // `read` is the record as the form read it; `nameOf` gives what the user knows a field
    // by. Owned by `parent`; the line is made on `window`.
    FormWatch(QObject* parent, QWidget* window, data::DataFiles::Set& file,
              const storage::Record& read, std::function<QString(int field)> nameOf);

    // The record the form counts as read from now on (another station's version taken at
    // OK): what is told is measured against it, and a notice that no longer holds goes.
    void setRead(const storage::Record& read);
    // The notice as shown, "" when there is none.
    QString notice() const;
    // Reads the record again now and tells what differs (the watch's call).
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tell(const QString& text);
    void place();

    QPointer<QWidget> m_window;
    data::DataFiles::Set& m_file;
    storage::Record m_read;
    std::function<QString(int)> m_nameOf;
    QString m_title;  // the window's own title, without the notice
    QPointer<QLabel> m_line;
    QString m_notice;
    data::FileWatch::Subscription m_watch;
};

}  // namespace vx::patterns
