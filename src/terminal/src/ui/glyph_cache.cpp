#include "glyph_cache.h"

#include <QGlyphRun>
#include <QMutex>
#include <QObject>
#include <QTextLayout>
#include <QThread>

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

// The thread that finds fallback fonts for every cache of the process: it lays the
// character out as the toolkit would, with a font of its own made from the cell font's
// description (a font is not shared between threads), and reports which font's glyph
// came out. Lives while a cache uses it; ending waits for the search in hand.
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

    FallbackFinder() : m_thread(QThread::create([this] { run(); })) { m_thread->start(); }

    ~FallbackFinder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread->wait();
    }

    FallbackFinder(const FallbackFinder &) = delete;
    FallbackFinder &operator=(const FallbackFinder &) = delete;

    static std::shared_ptr<FallbackFinder> shared()
    {
        static std::mutex mutex;
        static std::weak_ptr<FallbackFinder> current;
        std::lock_guard lock(mutex);
        std::shared_ptr<FallbackFinder> finder = current.lock();
        if (!finder) {
            finder = std::make_shared<FallbackFinder>();
            current = finder;
        }
        return finder;
    }

    // Keeps the finder from starting another search until release(), so that the
    // caller can load fonts without waiting on the toolkit's font lock, which a search
    // holds while it loads each font it tries. True when held now; otherwise the finder
    // holds itself as soon as its search ends and delivers to `answers`.
    bool hold(const std::weak_ptr<FallbackAnswers> &answers)
    {
        std::lock_guard lock(m_mutex);
        if (!m_held && m_searching) {
            m_waiting.push_back(answers);
            return false;
        }
        m_held = true;
        return true;
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_wake.notify_one();
    }

    void ask(Request request)
    {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(std::move(request));
        }
        m_wake.notify_one();
    }

private:
    static QString familyFor(const Request &request)
    {
        QFont font;
        font.fromString(request.description);
        font.setFamilies(request.families);
        QTextLayout layout(textOf(request.code), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1)
            return {};
        const QRawFont raw = runs.front().rawFont();
        // When no font has the character the toolkit hands out a stand-in with no font
        // tables (and no family).
        if (!raw.isValid() || raw.fontTable("cmap").isEmpty() ||
            !raw.supportsCharacter(request.code))
            return {};
        return raw.familyName();
    }

    void run()
    {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(m_mutex);
                // No search starts while a cache loads a font it was told of.
                m_wake.wait(lock,
                            [this] { return m_stopping || (!m_held && !m_requests.empty()); });
                if (m_stopping)
                    return;
                request = std::move(m_requests.front());
                m_requests.pop_front();
                m_searching = true;
            }
            const QString family = request.answers.expired() ? QString() : familyFor(request);
            std::vector<std::weak_ptr<FallbackAnswers>> waiting;
            {
                std::lock_guard lock(m_mutex);
                m_searching = false;
                waiting.swap(m_waiting);
            }
            answer(request, family);
            // The caches that wanted to load a font meanwhile are told to try again.
            for (const std::weak_ptr<FallbackAnswers> &weak : waiting)
                if (const std::shared_ptr<FallbackAnswers> answers = weak.lock())
                    deliverTo(*answers);
        }
    }

    static void answer(const Request &request, const QString &family)
    {
        const std::shared_ptr<FallbackAnswers> answers = request.answers.lock();
        if (!answers)
            return;
        QMutexLocker lock(&answers->mutex);
        if (!answers->context)
            return;
        const bool first = answers->answers.empty();
        answers->answers.push_back({request.style, request.code, family});
        // One delivery for all the answers that gather before the cache's thread
        // takes them.
        if (first)
            QMetaObject::invokeMethod(answers->context, answers->deliver, Qt::QueuedConnection);
    }

    static void deliverTo(FallbackAnswers &answers)
    {
        QMutexLocker lock(&answers.mutex);
        if (answers.context)
            QMetaObject::invokeMethod(answers.context, answers.deliver, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    bool m_searching = false;
    bool m_held = false;
    std::vector<std::weak_ptr<FallbackAnswers>> m_waiting;
    std::unique_ptr<QThread> m_thread;
};

GlyphCache::GlyphCache()
    : m_context(std::make_unique<QObject>()), m_answers(std::make_shared<FallbackAnswers>()),
      // Taken now, so that a cache made to replace another (a new font) keeps the thread
      // going instead of ending and starting it again.
      m_finder(FallbackFinder::shared())
{
    m_answers->context = m_context.get();
    m_answers->deliver = [this] { takeAnswers(); };
}

GlyphCache::~GlyphCache()
{
    {
        QMutexLocker lock(&m_answers->mutex);
        m_answers->context = nullptr;
    }
    // The finder may be holding for fonts this cache will never load.
    if (!m_unmade.empty())
        m_finder->release();
}

const GlyphCache::Face &GlyphCache::primaryFace(const QFont &font, int style)
{
    std::optional<Face> &face = m_primary[style];
    if (!face) {
        QFont alone = font;
        alone.setStyleStrategy(QFont::NoFontMerging);
        face = Face{alone, QRawFont::fromFont(font), 0, font.toString()};
    }
    return *face;
}

const GlyphCache::Face *GlyphCache::knownFallback(int style, char32_t code) const
{
    // A font found for the character's own script first: it is the one the toolkit
    // chose for that script, where another font may also have the character.
    const int script = QChar::script(code);
    const Face *other = nullptr;
    for (const Face &face : m_fallbacks[style]) {
        if (!face.raw.supportsCharacter(code))
            continue;
        if (face.script == script)
            return &face;
        if (!other)
            other = &face;
    }
    return other;
}

GlyphCache::Glyph GlyphCache::glyphIn(const Face &face, char32_t code) const
{
    const QList<quint32> indexes = face.raw.glyphIndexesForString(textOf(code));
    Glyph glyph;
    glyph.font = face.raw;
    glyph.index = indexes.value(0);
    if (!indexes.isEmpty())
        glyph.advance = face.raw.advancesForGlyphIndexes(indexes).value(0).x();
    return glyph;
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
    const Face &primary = primaryFace(font, style);
    if (primary.raw.supportsCharacter(code))
        return &*m_glyphs.insert(key, glyphIn(primary, code));
    if (const Face *fallback = knownFallback(style, code))
        return &*m_glyphs.insert(key, glyphIn(*fallback, code));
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
        m_finder->ask({primary.description, font.families(), style, code, m_answers});
    }
    m_provisional = glyphIn(primary, code);
    m_provisional.provisional = true;
    return &m_provisional;
}

void GlyphCache::takeAnswers()
{
    std::vector<FallbackAnswer> answers;
    {
        QMutexLocker lock(&m_answers->mutex);
        answers.swap(m_answers->answers);
    }
    for (FallbackAnswer &answer : answers) {
        if (!answer.family.isEmpty()) {
            m_unmade.push_back(std::move(answer));
            continue;
        }
        // No font has it: the cell's font draws it (its missing-glyph box), as the
        // toolkit would.
        answered(answer.style, answer.code);
        if (const std::optional<Face> &primary = m_primary[answer.style])
            m_glyphs.insert(keyOf(answer.style, answer.code), glyphIn(*primary, answer.code));
    }
    // The fonts found are loaded here only while the finder searches for nothing:
    // otherwise loading one would wait until the search in hand lets go of the toolkit's
    // font lock, and the finder delivers again when it does.
    // Loading a font takes the toolkit some milliseconds: one at a time, with the
    // events between them handled.
    if (!m_unmade.empty() && m_finder->hold(m_answers)) {
        makeFallbackFace();
        m_finder->release();
        if (!m_unmade.empty())
            QMetaObject::invokeMethod(m_context.get(), m_answers->deliver, Qt::QueuedConnection);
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

bool GlyphCache::makeFallbackFace()
{
    while (!m_unmade.empty()) {
        const FallbackAnswer answer = std::move(m_unmade.front());
        m_unmade.erase(m_unmade.begin());
        answered(answer.style, answer.code);
        const std::optional<Face> &primary = m_primary[answer.style];
        if (!primary || knownFallback(answer.style, answer.code))
            continue;
        QFont font = primary->font;
        font.setFamilies({answer.family});
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid() && raw.supportsCharacter(answer.code))
            m_fallbacks[answer.style].push_back({font, raw, int(QChar::script(answer.code)), {}});
        else
            m_glyphs.insert(keyOf(answer.style, answer.code), glyphIn(*primary, answer.code));
        return true;
    }
    return false;
}

} // namespace Terminal::Ui
