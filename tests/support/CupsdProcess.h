#pragma once
// A private CUPS scheduler for printing tests: its own configuration, spool, state and
// logs in a temporary folder, listening only on a domain socket there, with raw queues
// whose backend captures every job whole to a file. No system scheduler is touched.
// The process points libcups (and so QPrinterInfo) at it while the object lives.
//
// cupsd runs backends as root only when they are private to root, and the capture
// backend must write where the test reads, so the scheduler needs root; elsewhere
// Unavailable() says why and the tests skip.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class CupsdProcess {
public:
    // Starts the scheduler with a raw capture queue for each name, in this order, and
    // makes `defaultQueue` the default when it is not empty.
    explicit CupsdProcess(const QStringList& queues, const QString& defaultQueue = {}, int timeoutMs = 20000);
    ~CupsdProcess();
    CupsdProcess(const CupsdProcess&) = delete;
    CupsdProcess& operator=(const CupsdProcess&) = delete;

    // Why no scheduler can be started here (not root, programs missing); empty when one can.
    static QString Unavailable();
    // libcups reads the user's printer instances from the home folder it sees when it is
    // first used: call before that, so that the tests' instances stay in `folder`.
    static void KeepPrinterOptionsIn(const QString& folder);

    bool Started() const { return started_; }
    const QString& Error() const { return error_; }
    // The scheduler's socket, the value of CUPS_SERVER.
    const QString& Server() const { return socket_; }
    qint64 Pid() const { return pid_; }

    // The folder the queue's jobs land in, one file per job.
    QString CaptureFolder(const QString& queue) const;
    // The finished jobs of the queue, oldest first.
    QStringList Jobs(const QString& queue) const;
    // Lets events run until the queue holds at least `count` finished jobs.
    bool WaitForJobs(const QString& queue, int count, int timeoutMs = 20000) const;

    // Runs one of CUPS's command-line programs against this scheduler. Returns its
    // exit code (-1 when it could not run or timed out) and keeps its output.
    int Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) const;
    // The titles of the queue's finished jobs, oldest first, as the scheduler handed them to
    // the backend (the name queues list a job by).
    QStringList JobTitles(const QString& queue) const;
    // The options of the queue's finished jobs as the scheduler handed them to the backend,
    // oldest first: "name=value" words apart by blanks.
    QStringList JobOptions(const QString& queue) const;
    // Saves an instance of the queue with its options ("media=Letter"), as lpoptions -p
    // queue/instance does, in the folder KeepPrinterOptionsIn named; gone with the scheduler.
    bool AddInstance(const QString& queue, const QString& instance, const QStringList& options) const;
    // Gives the queue a driver description whose paper by default is `paper` ("Letter" or
    // "A4"); the queue still hands its jobs to the backend unchanged.
    bool SetDefaultPaper(const QString& queue, const QString& paper);
    // How a failing queue's backend ends a job, by its exit code: as a device that failed
    // (the scheduler's error policy decides: by default the queue stops and the job waits),
    // by stopping the queue, or by cancelling the job.
    enum class BackendFailure { Failed = 1, StopQueue = 4, CancelJob = 5 };
    // From now on the queue's backend takes `afterBytes` of each job, then fails it.
    bool FailJobs(const QString& queue, qint64 afterBytes, BackendFailure how = BackendFailure::Failed) const;
    // The queue's backend works again and the queue takes jobs again if it had stopped.
    bool MendJobs(const QString& queue) const;
    // Removes a queue (lpadmin -x).
    bool RemoveQueue(const QString& queue) const;

    // Ends the scheduler (SIGTERM to its id, then a kill). True when it ended by itself.
    bool Stop(int timeoutMs = 5000);
    // The scheduler's error log and output, for failure messages.
    QByteArray Log();

private:
    bool WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions);
    bool AddQueue(const QString& queue);

    QTemporaryDir dir_;
    QProcess process_;
    QString socket_;
    QString error_;
    QByteArray output_;
    QByteArray oldServer_;
    bool hadServer_ = false;
    bool pointed_ = false;
    qint64 pid_ = 0;
    bool started_ = false;
};

}  // namespace testsupport
