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
        NotLocal, // a location is not a local file
        Missing,  // nothing named exists
    };
    Reason reason = Reason::Missing;
    QString message;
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
    // Carries a request out; none when done, else why not.
    using Handler = std::function<std::optional<ShowRefusal>(const ShowRequest &)>;

    virtual ~AppInstance() = default;

    // Takes the program's own name. Requests handed over from now on wait for serve().
    virtual Claim claim() = 0;
    // Hands a request to the instance holding the name; false when it did not answer
    // (the caller then opens a window of its own).
    virtual bool handOver(const ShowRequest &request) = 0;
    // Carries out the requests that waited and every later one, and offers the
    // file-manager interface. Only after a successful claim().
    virtual void serve(Handler handler) = 0;
};

// On the session bus; with a name, on a connection of its own (tests make two instances
// in one process this way).
std::unique_ptr<AppInstance> makeSessionAppInstance(const QString &connectionName = {});

} // namespace Platform
