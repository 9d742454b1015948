#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// A request to show locations (file URIs): a second start's arguments, or a call of the
// desktop's file-manager interface by another program.
struct ShowRequest
{
    enum class Kind
    {
        Open, // a second start of the program hands over its arguments
        ShowFolders,
        ShowItems,
        ShowItemProperties,
    };
    Kind kind = Kind::Open;
    QStringList uris;
};

// Why a request was refused; the caller gets an error with the message.
struct ShowRefusal
{
    enum class Reason
    {
        NotLocal,     // a location is not a local file
        Missing,      // nothing named exists
        NotReachable, // nothing named could be checked in time (its mount does not answer)
    };
    Reason reason = Reason::Missing;
    QString message;
};

// What became of a request: refused, or carried out with what it could not show, one
// line a location and why, which a later start prints for the user who named them.
struct ShowAnswer
{
    std::optional<ShowRefusal> refusal;
    QStringList unshown;
};

// The program as one instance per desktop session. The first start holds the program's
// own name on the session bus and serves there what later starts hand over, and serves
// the desktop's file-manager interface (org.freedesktop.FileManager1) while no other
// program holds it, so that other programs' "show in folder" reach it. A later start
// hands its request to the first and ends. Without a session bus every start is on its
// own.
class AppInstance
{
public:
    enum class Claim
    {
        Claimed,       // this is the first instance
        HeldElsewhere, // another instance runs: hand over to it
        NoBus,         // no session bus: go on alone
    };
    // Takes a request's answer, at once or later: a request that waits for the disk is
    // answered when it is done, and the requests after it are served meanwhile.
    using Reply = std::function<void(const ShowAnswer &)>;
    // Carries a request out and answers it through the reply, exactly once.
    using Handler = std::function<void(const ShowRequest &, Reply)>;

    virtual ~AppInstance() = default;

    // Takes the program's own name. Requests handed over from now on wait for serve().
    virtual Claim claim() = 0;
    // Hands a request to the instance holding the name: what that instance could not
    // show (see ShowAnswer), or none when it did not answer (the caller then opens a
    // window of its own).
    virtual std::optional<QStringList> handOver(const ShowRequest &request) = 0;
    // Carries out the requests that waited and every later one, and offers the
    // file-manager interface. Only after a successful claim().
    virtual void serve(Handler handler) = 0;
    // Gives the names up as the program starts to end: later requests no longer reach
    // it, and a start meanwhile claims them and opens its own window. Replies still due
    // are sent.
    virtual void letGo() = 0;
};

// On the session bus; with a name, on a connection of its own (tests make two instances
// in one process this way).
std::unique_ptr<AppInstance> makeSessionAppInstance(const QString &connectionName = {});

} // namespace Platform
