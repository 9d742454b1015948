#include "tools/content_text_reader.h"

#include "core/loaded_module.h"

#include "content_file_bytes.h"
#include "contents/contents_reply.h"

#include "platform/helper_process.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

namespace Tools {
namespace {

Q_LOGGING_CATEGORY(lcContents, "com.tessaline.app.contents", QtWarningMsg)

// A text file is read only as far as its text can be kept: a UTF-8 character takes at
// most three bytes a UTF-16 unit.
constexpr qint64 longestTextBytes = 3 * ContentsTextReader::longestText;

// A character cut in two where the reading stopped is held back by the decoder, not taken
// for invalid UTF-8.
QString utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

QString textFileText(Platform::FileSystem &fileSystem, const QString &path)
{
    const std::unique_ptr<QFile> file = openContentsFile(fileSystem, path);
    if (!file)
        return {};
    const QByteArray bytes = file->read(longestTextBytes);
    return file->error() == QFileDevice::NoError ? utf8Text(bytes) : QString();
}

// When the reading of one file must end; the clock is the reader's.
class ReadingDeadline
{
public:
    ReadingDeadline(std::chrono::milliseconds limit, const ContentsTextReader::Clock &clock)
        : m_clock(clock), m_end(m_clock() + limit)
    {
    }
    bool hasPassed() const { return m_clock() >= m_end; }

private:
    const ContentsTextReader::Clock &m_clock;
    std::chrono::steady_clock::time_point m_end;
};

// Each reading thread keeps the helper it started, which keeps the recognition data
// loaded from one file to the next: starting it and loading the data take longer than
// recognising a page of print. The helper goes with its thread (a reading thread goes
// after a minute without work), and when a file's reading went wrong in any way.
struct ThreadHelper
{
    QString program;
    std::unique_ptr<Platform::HelperProcess> process;
};
thread_local ThreadHelper threadHelper;

Platform::HelperProcess *runningHelper(const QString &program)
{
    ThreadHelper &helper = threadHelper;
    if (helper.program != program || !helper.process || !helper.process->isRunning()) {
        helper.process.reset();
        helper.process = std::make_unique<Platform::HelperProcess>(program, QStringList());
        helper.program = program;
    }
    return helper.process->isRunning() ? helper.process.get() : nullptr;
}

} // namespace

ContentsTextReader::ContentsTextReader(Services services)
    : m_fileSystem(services.fileSystem), m_helper(std::move(services.helper)),
      m_clock(services.clock ? std::move(services.clock) : Clock(&std::chrono::steady_clock::now))
{
}

const QSet<QString> &ContentsTextReader::imageExtensions()
{
    static const QSet<QString> extensions = {QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                             QStringLiteral("png"),  QStringLiteral("tif"),
                                             QStringLiteral("tiff"), QStringLiteral("heic"),
                                             QStringLiteral("gif"),  QStringLiteral("bmp")};
    return extensions;
}

const QSet<QString> &ContentsTextReader::textExtensions()
{
    static const QSet<QString> extensions = {QStringLiteral("txt"),      QStringLiteral("md"),
                                             QStringLiteral("markdown"), QStringLiteral("csv"),
                                             QStringLiteral("json"),     QStringLiteral("yml"),
                                             QStringLiteral("yaml"),     QStringLiteral("log")};
    return extensions;
}

bool ContentsTextReader::isReadable(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QStringLiteral("pdf") || imageExtensions().contains(extension) ||
           textExtensions().contains(extension);
}

QString ContentsTextReader::findHelper(const QString &path)
{
    const QFileInfo helper(path);
    return helper.isFile() && helper.isExecutable() ? QDir::cleanPath(helper.absoluteFilePath())
                                                    : QString();
}

QString ContentsTextReader::helperProgram()
{
    static const QString found = [] {
        const QString helper = findHelper(
            Core::programPartPath(QString::fromLatin1(helperName), VELMORA_READ_CONTENTS));
        if (helper.isEmpty())
            qCWarning(lcContents) << helperName << "was not found: PDFs and pictures are not read";
        return helper;
    }();
    return found;
}

ContentsTextReader::Reading ContentsTextReader::read(const QString &path,
                                                     std::stop_token stop) const
{
    const ReadingDeadline deadline(readingTimeLimit, m_clock);
    const auto timeIsUp = [&] { return deadline.hasPassed(); };
    const QString extension = QFileInfo(path).suffix().toLower();
    Reading reading;
    if (extension == QStringLiteral("pdf") || imageExtensions().contains(extension))
        reading = helperText(path, extension, timeIsUp, stop);
    else if (textExtensions().contains(extension))
        reading.text = textFileText(m_fileSystem, path);
    // Whatever a file gave by the time it passed its limit, it is taken for unreadable:
    // text cut off in the middle of the page would make a name from half a document.
    if (timeIsUp() || stop.stop_requested())
        return {};
    reading.text = ContentsReply::beginning(std::move(reading.text));
    return reading;
}

ContentsTextReader::Reading ContentsTextReader::helperText(const QString &path,
                                                           const QString &extension,
                                                           const std::function<bool()> &timeIsUp,
                                                           std::stop_token stop) const
{
    const QString &helper = m_helper.isEmpty() ? helperProgram() : m_helper;
    if (helper.isEmpty())
        return {};
    // The helper is handed the file open, and never a name to look up itself.
    const std::unique_ptr<QFile> file = openContentsFile(m_fileSystem, path);
    Platform::HelperProcess *process = file ? runningHelper(helper) : nullptr;
    if (!process)
        return {};
    QByteArray answer;
    if (process->ask(extension.toLatin1(), file->handle(),
                     {&ContentsReply::length, ContentsReply::longestReply, timeIsUp, stop},
                     answer) != Platform::HelperAnswer::Answered)
        return {};
    std::optional<Reading> reading = ContentsReply::decode(answer);
    // A helper that talks nonsense is not asked again.
    if (!reading)
        threadHelper.process.reset();
    return reading.value_or(Reading());
}

} // namespace Tools
