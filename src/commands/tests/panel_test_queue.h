#pragma once

// Background work of the panels that runs only when, and in the order, the test says.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace PanelTest {

struct Queue
{
    struct Job
    {
        QPointer<QObject> context;
        std::function<void()> work;
        std::function<void()> done;
    };
    QList<Job> jobs;

    std::function<void(QObject *, std::function<void()>, std::function<void()>)> runner()
    {
        return [this](QObject *context, std::function<void()> work, std::function<void()> done) {
            jobs.append({context, std::move(work), std::move(done)});
        };
    }
    // Runs job `i` and hands its result over, as the main thread would.
    void finish(qsizetype i)
    {
        const Job job = jobs.at(i);
        job.work();
        if (job.context)
            job.done();
    }
    void finishAll()
    {
        for (qsizetype i = 0; i < jobs.size(); ++i)
            finish(i);
        jobs.clear();
    }
};

} // namespace PanelTest
