#include "exchange/export_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "exchange/contact_export.h"

namespace vx::exchange {

namespace {
constexpr const char* kTitle = "Export";

bool endsWith(std::string text, std::string_view end) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

ExportFormat exportFormatOf(const std::string& path) {
    return endsWith(path, ".vcf") || endsWith(path, ".vcard") ? ExportFormat::VCard
                                                              : ExportFormat::Csv;
}

bool exportToFile(data::DataFiles::Set& set, const storage::ViewSpec& viewSpec,
                  const std::string& path, ExportFormat format, std::int64_t& written) {
    written = 0;
    runtime::ErrorManager& errors = set.fm.errors();
    auto fail = [&](const std::string& why) {
        errors.show(kTitle, "The export to %File failed: " + why + " Nothing was written.",
                    runtime::MessageKind::Notice, {path, {}, {}});
        return false;
    };
    storage::DataFile* file = set.fm.file();
    if (!file) return false;  // the file manager has told why
    // Written beside the chosen file and moved over it once complete, so that a failed
    // export leaves whatever was there before.
    const std::string part = path + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return fail("the file cannot be created.");
    const bool cards = format == ExportFormat::VCard && set.fm.def().id == data::FileId::Contacts;
    const storage::Error e = cards ? exportVCards(*file, viewSpec, out, written)
                                   : exportCsv(*file, set.fm.def(), viewSpec, out, written);
    out.close();
    std::error_code fsError;
    if (!e.ok() || !out) {
        std::filesystem::remove(part, fsError);
        written = 0;
        return fail(!e.ok() ? e.describe() + "." : std::string("the disk refused the file."));
    }
    std::filesystem::rename(part, path, fsError);
    if (fsError) {
        std::filesystem::remove(part, fsError);
        written = 0;
        return fail("the file cannot be replaced.");
    }
    errors.show(kTitle,
                std::to_string(written) + (written == 1 ? " record was" : " records were") +
                    " written to %File.",
                runtime::MessageKind::Notice, {path, {}, {}});
    return true;
}

}  // namespace vx::exchange
