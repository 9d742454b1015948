#include "glyph_cache.h"

#include "terminal/ui/fallback_fonts.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QMutex>
#include <QObject>
#include <QTextLayout>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Terminal::Ui {
namespace {

quint64 keyOf(int style, char32_t code)
{
    return (quint64(style) << 32) | code;
}

QString textOf(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

} // namespace

// What the finder has found for one cache, handed over under the lock; `context` lives
// on the cache's thread and is cleared when the cache goes, so that nothing is posted to
// it afterwards.
struct FallbackAnswers
{
    QMutex mutex;
    QObject *context = nullptr;
    std::function<void()> deliver;
    std::vector<FallbackAnswer> answers;
};

// The thread that finds and loads fallback fonts for every cache of the process. It lays
// the character out as the toolkit would, with a font of its own made from the cell
// font's description (a font is not shared between threads), takes the font whose glyph
// came out, and makes it ready to draw, so that the painting thread only draws with it.
//
// The toolkit keeps the font files a thread opened in that thread's own data and closes
// them when the thread ends, also those of fonts handed to another thread: so the thread
// runs as long as the application, and never ends while a view could still draw with a
// font it made. It is stopped when the application object goes, after every view.
class FallbackFinder
{
public:
    struct Request
    {
        QString description;
        QStringList families;
        int style = 0;
        char32_t code = 0;
        std::weak_ptr<FallbackAnswers> answers;
    };

    FallbackFinder(const FallbackFinder &) = delete;
    FallbackFinder &operator=(const FallbackFinder &) = delete;

    static FallbackFinder &instance()
    {
        // Never deleted: a cache may still ask after the thread was stopped (its asking
        // then comes to nothing).
        static FallbackFinder *const finder = [] {
            auto *made = new FallbackFinder;
            s_made = true;
            qAddPostRoutine([] { instance().stop(); });
            return made;
        }();
        return *finder;
    }

    // Stops the thread unless a search is in hand, which may still use the toolkit's
    // font database; true when stopped (or never made).
    static bool stopIfIdle()
    {
        if (!s_made.load())
            return true;
        FallbackFinder &finder = instance();
        std::lock_guard lock(finder.m_mutex);
        if (finder.m_searching)
            return false;
        finder.m_stopping = true;
        finder.m_requests.clear();
        finder.m_wake.notify_one();
        return true;
    }

    void ask(Request request)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_requests.push_back(std::move(request));
        }
        m_wake.notify_one();
    }

private:
    FallbackFinder() : m_thread(QThread::create([this] { run(); })) { m_thread->start(); }

    // Waits for the search in hand, which may still use the toolkit's font database
    // that the application object takes down after this. A quitting application asks
    // stopIfIdle() first and ends the process instead while a search is in hand.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_requests.clear();
        }
        m_wake.notify_one();
        m_thread->wait();
    }

    static QString familyFor(const QFont &font, char32_t code)
    {
        QTextLayout layout(textOf(code), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1)
            return {};
        const QRawFont raw = runs.front().rawFont();
        // When no font has the character the toolkit hands out a stand-in with no font
        // tables (and no family).
        if (!raw.isValid() || raw.fontTable("cmap").isEmpty() || !raw.supportsCharacter(code))
            return {};
        return raw.familyName();
    }

    // The font that draws the request's character in the cell font's style, ready to
    // draw on another thread; invalid when no font has it.
    static QRawFont fontFor(const Request &request)
    {
        QFont font;
        font.fromString(request.description);
        font.setFamilies(request.families);
        const QString family = familyFor(font, request.code);
        if (family.isEmpty())
            return {};
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setFamilies({family});
        const QRawFont cached = QRawFont::fromFont(font);
        if (!cached.isValid() || !cached.supportsCharacter(request.code))
            return {};
        // The font just made is also in this thread's font cache, where a later search
        // may use it while the view draws with it. A copy at the same size has a state
        // of its own (only the font file is shared, and the toolkit locks each use of
        // that), so the two threads never use one font at once.
        QRawFont own = cached;
        const qreal size = cached.pixelSize();
        own.setPixelSize(size * 2);
        own.setPixelSize(size);
        // Reading the first glyph sets the font up (its tables read, its hinting program
        // run for the size): that takes the toolkit tens of milliseconds, here instead
        // of in the first paint.
        const QList<quint32> indexes = own.glyphIndexesForString(textOf(request.code));
        own.advancesForGlyphIndexes(indexes);
        own.alphaMapForGlyph(indexes.value(0), QRawFont::PixelAntialiasing);
        return own;
    }

    static FallbackAnswer answerFor(const Request &request)
    {
        FallbackAnswer answer{request.style, request.code, fontFor(request), {}};
        // The font's table is read here too, once, rather than on the painting thread.
        if (answer.font.isValid())
            answer.advances = GlyphAdvances(answer.font);
        return answer;
    }

    void run()
    {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
                if (m_stopping)
                    return;
                request = std::move(m_requests.front());
                m_requests.pop_front();
                m_searching = true;
            }
            if (!request.answers.expired())
                deliver(request, answerFor(request));
            std::lock_guard lock(m_mutex);
            m_searching = false;
        }
    }

    static void deliver(const Request &request, FallbackAnswer answer)
    {
        const std::shared_ptr<FallbackAnswers> answers = request.answers.lock();
        if (!answers)
            return;
        QMutexLocker lock(&answers->mutex);
        if (!answers->context)
            return;
        const bool first = answers->answers.empty();
        answers->answers.push_back(std::move(answer));
        // One delivery for all the answers that gather before the cache's thread
        // takes them.
        if (first)
            QMetaObject::invokeMethod(answers->context, answers->deliver, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    bool m_searching = false;
    std::unique_ptr<QThread> m_thread;
    static inline std::atomic<bool> s_made{false};
};

bool stopFindingFallbackFontsIfIdle()
{
    return FallbackFinder::stopIfIdle();
}

GlyphCache::GlyphCache()
    : m_context(std::make_unique<QObject>()), m_answers(std::make_shared<FallbackAnswers>())
{
    m_deferred.deferred = true;
    m_fresh.fresh = true;
    m_answers->context = m_context.get();
    m_answers->deliver = [this] { takeAnswers(); };
}

GlyphCache::~GlyphCache()
{
    QMutexLocker lock(&m_answers->mutex);
    m_answers->context = nullptr;
}

const GlyphCache::Primary &GlyphCache::primaryFace(const QFont &font, int style)
{
    std::optional<Primary> &primary = m_primary[style];
    if (!primary) {
        QRawFont raw = QRawFont::fromFont(font);
        GlyphAdvances advances(raw);
        primary = Primary{std::move(raw), std::move(advances), font.toString()};
    }
    return *primary;
}

const GlyphCache::Fallback *GlyphCache::knownFallback(int style, char32_t code) const
{
    // A font found for the character's own script first: it is the one the toolkit
    // chose for that script, where another font may also have the character.
    const int script = QChar::script(code);
    const Fallback *other = nullptr;
    for (const Fallback &fallback : m_fallbacks[style]) {
        if (!fallback.raw.supportsCharacter(code))
            continue;
        if (fallback.script == script)
            return &fallback;
        if (!other)
            other = &fallback;
    }
    return other;
}

GlyphCache::Glyph GlyphCache::glyphIn(const QRawFont &raw, const GlyphAdvances &advances,
                                      char32_t code)
{
    const QList<quint32> indexes = raw.glyphIndexesForString(textOf(code));
    Glyph glyph;
    glyph.font = raw;
    glyph.index = indexes.value(0);
    if (!indexes.isEmpty())
        glyph.advance = advances.advance(glyph.index);
    return glyph;
}

bool GlyphCache::mayPrepare()
{
    if (!m_deadline)
        return true;
    if (m_newGlyphsOwed > 0) {
        --m_newGlyphsOwed;
        return true;
    }
    return Clock::now() < *m_deadline;
}

const GlyphCache::Glyph *GlyphCache::find(const QFont &font, int style, char32_t code)
{
    style = std::clamp(style, 0, styles - 1);
    const quint64 key = keyOf(style, code);
    auto found = m_glyphs.constFind(key);
    if (found != m_glyphs.constEnd())
        return &*found;
    if (m_glyphs.size() >= limit)
        m_glyphs.clear();
    const Primary &primary = primaryFace(font, style);
    const Fallback *fallback = nullptr;
    const bool inPrimary = primary.raw.supportsCharacter(code);
    if (!inPrimary)
        fallback = knownFallback(style, code);
    if (inPrimary || fallback) {
        if (!mayPrepare()) {
            m_deferredAny = true;
            return &m_deferred;
        }
        m_fresh =
            *m_glyphs.insert(key, inPrimary ? glyphIn(primary.raw, primary.advances, code)
                                            : glyphIn(fallback->raw, fallback->advances, code));
        m_fresh.fresh = true;
        return &m_fresh;
    }
    // The characters of a script mostly share one fallback font: while it is looked for,
    // the rest of the script waits for it instead of being looked for one by one; once
    // it is known, a character it lacks is looked for on its own, as are signs common
    // to many scripts (symbols, emoji).
    const int script = QChar::script(code);
    const bool sharesFont = script > QChar::Script_Common;
    const ScriptLookup state = sharesFont ? m_scripts[style].value(script) : ScriptLookup::None;
    if (state != ScriptLookup::Asked && !m_asked.contains(key) && m_asked.size() < limit) {
        m_asked.insert(key);
        if (sharesFont)
            m_scripts[style].insert(script, ScriptLookup::Asked);
        FallbackFinder::instance().ask(
            {primary.description, font.families(), style, code, m_answers});
    }
    m_provisional = glyphIn(primary.raw, primary.advances, code);
    m_provisional.provisional = true;
    return &m_provisional;
}

void GlyphCache::startPaint(Clock::time_point deadline, int atLeast)
{
    m_deadline = deadline;
    m_newGlyphsOwed = std::max(atLeast, 0);
    m_deferredAny = false;
}

void GlyphCache::takeAnswers()
{
    std::vector<FallbackAnswer> answers;
    {
        QMutexLocker lock(&m_answers->mutex);
        answers.swap(m_answers->answers);
    }
    for (FallbackAnswer &answer : answers) {
        answered(answer.style, answer.code);
        const std::optional<Primary> &primary = m_primary[answer.style];
        if (!primary)
            continue;
        if (!answer.font.isValid()) {
            // No font has it: the cell's font draws it (its missing-glyph box), as the
            // toolkit would.
            m_glyphs.insert(keyOf(answer.style, answer.code),
                            glyphIn(primary->raw, primary->advances, answer.code));
        } else if (!knownFallback(answer.style, answer.code)) {
            m_fallbacks[answer.style].push_back({std::move(answer.font), std::move(answer.advances),
                                                 int(QChar::script(answer.code))});
        }
    }
    if (m_found)
        m_found();
}

void GlyphCache::answered(int style, char32_t code)
{
    m_asked.remove(keyOf(style, code));
    const int script = QChar::script(code);
    if (script > QChar::Script_Common)
        m_scripts[style].insert(script, ScriptLookup::Answered);
}

} // namespace Terminal::Ui
