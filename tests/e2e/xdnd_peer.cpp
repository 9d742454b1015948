// A second X client for the drag-and-drop tests: another program's window that takes a
// drop of files, or another program's drag of files, spoken in the X drag-and-drop
// protocol (version 5) with plain Xlib, as any toolkit would.
//
//   xdnd_peer target X Y W H FROM_X FROM_Y
//       Opens a window at X,Y (W×H) that takes file drops, then drags with the real
//       pointer (the XTest extension) from FROM_X,FROM_Y into it and releases once the
//       drag has reached it. Prints "action ACTION", then "uri URI" per dropped file,
//       or "no data" when the source gave nothing at the drop.
//   xdnd_peer source WINDOW X Y ACTION URI...
//       Drags the URIs to root position X,Y over WINDOW, offering ACTION only (copy,
//       move or link), and drops them there. Prints "status accepted ACTION" or
//       "status refused", then "finished accepted ACTION" or "finished refused".
//
// Every wait has a budget; the program never outlives it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// How long the peer waits for the window before it gives up: the test suite's hang guard.
constexpr auto budget = std::chrono::minutes(5);
constexpr long xdndVersion = 5;

Display *display = nullptr;

Atom atom(const char *name)
{
    return XInternAtom(display, name, False);
}

std::string atomName(Atom a)
{
    if (a == None)
        return "none";
    char *name = XGetAtomName(display, a);
    std::string text = name ? name : "?";
    XFree(name);
    return text;
}

// The next event, or false once `until` has passed.
bool nextEvent(XEvent &event, Clock::time_point until)
{
    while (!XPending(display)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(std::min<long long>(left.count(), 50)));
    }
    XNextEvent(display, &event);
    return true;
}

void sendClientMessage(Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    const long data[5] = {l0, l1, l2, l3, l4};
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// A server timestamp, from a property change on our own window.
Time serverTime(Window window)
{
    XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
    const Atom stamp = atom("VELMORA_XDND_PEER_TIME");
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    const auto until = Clock::now() + budget;
    while (nextEvent(event, until))
        if (event.type == PropertyNotify && event.xproperty.atom == stamp)
            return event.xproperty.time;
    return CurrentTime;
}

std::vector<std::string> uriLines(const std::string &list)
{
    std::vector<std::string> uris;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            uris.push_back(line);
        start = end + 1;
    }
    return uris;
}

// Asks the drag source for the dropped URIs, as a target does at the drop.
bool readDroppedUris(Window window, Time time, std::string &list)
{
    const Atom property = atom("VELMORA_XDND_PEER_DATA");
    XConvertSelection(display, atom("XdndSelection"), atom("text/uri-list"), property, window,
                      time);
    XFlush(display);
    XEvent event;
    const auto until = Clock::now() + budget;
    while (nextEvent(event, until)) {
        if (event.type != SelectionNotify)
            continue;
        if (event.xselection.property == None)
            return false;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &after, &data);
        if (!data)
            return false;
        list.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
        return true;
    }
    return false;
}

int runTarget(int x, int y, int width, int height, int fromX, int fromY)
{
    const Window root = DefaultRootWindow(display);
    const Window window =
        XCreateSimpleWindow(display, root, x, y, unsigned(width), unsigned(height), 0, 0, 0xffffff);
    XStoreName(display, window, "xdnd peer");
    const long version = xdndVersion;
    XChangeProperty(display, window, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&version), 1);
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(display, window);
    XEvent event;
    const auto until = Clock::now() + budget;
    do {
        if (!nextEvent(event, until))
            return 3;
    } while (event.type != MapNotify);

    // Press on the row, then move in steps into our window, and keep moving inside it
    // until the drag has arrived: the source starts its drag only after it saw the
    // pointer move, on its own time.
    const int toX = x + width / 2;
    const int toY = y + height / 2;
    XTestFakeMotionEvent(display, -1, fromX, fromY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    Window source = None;
    bool positioned = false;
    bool released = false;
    int step = 0;
    const Atom xdndPosition = atom("XdndPosition");
    while (Clock::now() < until) {
        if (!positioned) {
            const int steps = 20;
            const int n = std::min(++step, steps);
            const int wobble = step > steps ? (step % 2 ? 3 : -3) : 0;
            XTestFakeMotionEvent(display, -1, fromX + (toX - fromX) * n / steps + wobble,
                                 fromY + (toY - fromY) * n / steps, CurrentTime);
            XFlush(display);
        } else if (!released) {
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XFlush(display);
            released = true;
        }
        if (!nextEvent(event, std::min(until, Clock::now() + std::chrono::milliseconds(30))))
            continue;
        if (event.type != ClientMessage)
            continue;
        const Atom type = event.xclient.message_type;
        if (type == atom("XdndEnter")) {
            source = Window(event.xclient.data.l[0]);
        } else if (type == xdndPosition) {
            source = Window(event.xclient.data.l[0]);
            positioned = true;
            sendClientMessage(source, atom("XdndStatus"), long(window), 1, 0, 0,
                              long(atom("XdndActionCopy")));
        } else if (type == atom("XdndDrop")) {
            source = Window(event.xclient.data.l[0]);
            const Time time = Time(event.xclient.data.l[2]);
            std::string list;
            const bool got = readDroppedUris(window, time, list);
            std::printf("action %s\n", atomName(atom("XdndActionCopy")).c_str());
            if (!got)
                std::printf("no data\n");
            for (const std::string &uri : uriLines(list))
                std::printf("uri %s\n", uri.c_str());
            std::fflush(stdout);
            sendClientMessage(source, atom("XdndFinished"), long(window), got ? 1 : 0,
                              got ? long(atom("XdndActionCopy")) : 0, 0, 0);
            XSync(display, False);
            return got ? 0 : 1;
        }
    }
    if (!released)
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    std::printf("no drop\n");
    return 2;
}

void answerSelectionRequest(const XSelectionRequestEvent &request, const std::string &list)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const Atom uriList = atom("text/uri-list");
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == uriList) {
        XChangeProperty(display, request.requestor, property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
        reply.xselection.property = property;
    } else if (request.target == atom("TARGETS")) {
        const Atom targets[] = {atom("TARGETS"), uriList};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(targets), 2);
        reply.xselection.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

int runSource(Window target, int x, int y, const std::string &actionName,
              const std::vector<std::string> &uris)
{
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Time time = serverTime(window);
    XSetSelectionOwner(display, atom("XdndSelection"), window, time);
    std::string list;
    for (const std::string &uri : uris)
        list += uri + "\r\n";
    const Atom action = atom(("XdndAction" + actionName).c_str());
    const Atom uriList = atom("text/uri-list");

    sendClientMessage(target, atom("XdndEnter"), long(window), xdndVersion << 24, long(uriList), 0,
                      0);
    sendClientMessage(target, atom("XdndPosition"), long(window), 0, (long(x) << 16) | long(y),
                      long(time), long(action));
    XEvent event;
    const auto until = Clock::now() + budget;
    bool dropped = false;
    while (nextEvent(event, until)) {
        if (event.type == SelectionRequest) {
            answerSelectionRequest(event.xselectionrequest, list);
            continue;
        }
        if (event.type != ClientMessage)
            continue;
        const Atom type = event.xclient.message_type;
        if (type == atom("XdndStatus") && !dropped) {
            const bool accepted = event.xclient.data.l[1] & 1;
            const Atom answer = Atom(event.xclient.data.l[4]);
            std::printf("status %s %s\n", accepted ? "accepted" : "refused",
                        atomName(answer).c_str());
            std::fflush(stdout);
            if (!accepted) {
                sendClientMessage(target, atom("XdndLeave"), long(window), 0, 0, 0, 0);
                XSync(display, False);
                return 0;
            }
            dropped = true;
            sendClientMessage(target, atom("XdndDrop"), long(window), 0, long(time), 0, 0);
        } else if (type == atom("XdndFinished")) {
            const bool accepted = event.xclient.data.l[1] & 1;
            std::printf("finished %s %s\n", accepted ? "accepted" : "refused",
                        atomName(Atom(event.xclient.data.l[2])).c_str());
            std::fflush(stdout);
            return 0;
        }
    }
    std::printf("timed out\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 3;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "target" && argc == 8) {
        int event, error, major, minor;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "no XTest extension\n");
            return 3;
        }
        return runTarget(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
    }
    if (mode == "source" && argc >= 7) {
        std::vector<std::string> uris(argv + 6, argv + argc);
        return runSource(Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]),
                         std::atoi(argv[4]), argv[5], uris);
    }
    std::fprintf(stderr,
                 "usage: %s target X Y W H FROM_X FROM_Y | source WINDOW X Y ACTION URI...\n",
                 argv[0]);
    return 3;
}
