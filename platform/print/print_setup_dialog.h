#pragma once
// "Print Setup": which printer the reports print on, its paper size and orientation.
// Nothing prints from here; OK sets the process's printer, Cancel leaves it as it was.
// A report whose layout names its own paper keeps it; the others take this one.
// "Print to File (PDF)" is a kind of output, never a file: the printer set up here names
// none, and each print to a file asks for its own (direct_print.h, the preview's dialog).

#include <QDialog>

class QComboBox;
class QPrinter;
class QRadioButton;

namespace vx::print {

class PrintSetupDialog : public QDialog {
    Q_OBJECT
public:
    // The choices start from what `printer` is set to; `printer` must outlive the dialog.
    explicit PrintSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    QPrinter& printer() const { return m_printer; }
    // The printers offered: the system's printers, then "Print to File (PDF)".
    QComboBox* printerBox() const { return m_printers; }
    QComboBox* paperBox() const { return m_paper; }
    QRadioButton* portrait() const { return m_portrait; }
    QRadioButton* landscape() const { return m_landscape; }

    // Sets the printer to what the dialog shows (what OK does).
    void apply();

    void accept() override;

private:
    void printerChosen();
    bool toFile() const;

    QPrinter& m_printer;
    QComboBox* m_printers = nullptr;
    QComboBox* m_paper = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
};

}  // namespace vx::print
