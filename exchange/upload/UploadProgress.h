#pragma once
// How the upload engines report to the window that runs them; every part may be absent.
#include <QString>

#include <functional>

struct UploadProgress {
    std::function<void(const QString&)> status; // the status text
    std::function<void(const QString&)> log;    // one log line
    std::function<void(int)> maximum;           // rows to go through
    std::function<void()> step;                 // one row done; the window may repaint
    std::function<void(bool)> animation;        // the busy animation on or off
    std::function<void()> finished;             // the engine ended normally

    void setStatus(const QString& text) const {
        if (status)
            status(text);
    }
    void addLog(const QString& line) const {
        if (log)
            log(line);
    }
    void setMaximum(int rows) const {
        if (maximum)
            maximum(rows);
    }
    void stepIt() const {
        if (step)
            step();
    }
    void animate(bool on) const {
        if (animation)
            animation(on);
    }
    void finish() const {
        if (finished)
            finished();
    }
};
