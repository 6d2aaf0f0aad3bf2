#pragma once
#include <cstddef>
#include <exception>
#include <optional>
#include <string>

// The parent window travels through the library as an opaque handle; only the application
// interprets it.
using AirHWindow = void*;

// What every library operation reports its progress to. An operation calls, in this order: one
// openProgressForWindow, any number of updateProgressDoubleValue, notifyException when it failed,
// and one closeProgress. The file copies also ask, before each file, whether to go on.
class ProgressProtocol {
public:
    virtual ~ProgressProtocol() = default;
    // message: absent for the default text ("Communicating...").
    virtual void openProgressForWindow(AirHWindow parentWindow, double maxValue,
                                       const std::optional<std::string>& message) = 0;
    virtual void updateProgressDoubleValue(double value) = 0;
    virtual void closeProgress() = 0;
    virtual void notifyException(const std::exception& exception) = 0;
    // Asked by readFileFrom and writeFileFrom before they begin file `number` (from 0), never in
    // the middle of one: only between files is the line at a frame boundary with nothing
    // half-written. false stops the copy there: the files before it are complete, the rest are
    // not begun, and the operation ends as done (true), with the usual clean-up. Listings and
    // bookmark transfers never ask.
    virtual bool shouldCopyFile(std::size_t number) {
        (void)number;
        return true;
    }
    // Asked by writeFileFrom after each block of file `number`'s data, for a stop that cannot
    // wait for the end of the file (a quit, an unmount, a second Ctrl-C). true ends the file
    // there: the rest of the data its request announced goes out as zero bytes, so that the
    // handset is left at a frame boundary and usable, holding an incomplete file under that name,
    // and the operation fails with AirHPhoneException::Kind::UploadStopped.
    virtual bool shouldStopFile(std::size_t number) {
        (void)number;
        return false;
    }
};

// A progress object that shows nothing.
class NullProgress : public ProgressProtocol {
public:
    void openProgressForWindow(AirHWindow, double, const std::optional<std::string>&) override {}
    void updateProgressDoubleValue(double) override {}
    void closeProgress() override {}
    void notifyException(const std::exception&) override {}
};
