#pragma once
#include <exception>
#include <optional>
#include <string>

// The parent window travels through the library as an opaque handle; only the application
// interprets it.
using AirHWindow = void*;

// What every library operation reports its progress to. An operation calls, in this order: one
// openProgressForWindow, any number of updateProgressDoubleValue, notifyException when it failed,
// and one closeProgress.
class ProgressProtocol {
public:
    virtual ~ProgressProtocol() = default;
    // message: absent for the default text ("Communicating...").
    virtual void openProgressForWindow(AirHWindow parentWindow, double maxValue,
                                       const std::optional<std::string>& message) = 0;
    virtual void updateProgressDoubleValue(double value) = 0;
    virtual void closeProgress() = 0;
    virtual void notifyException(const std::exception& exception) = 0;
};

// A progress object that shows nothing.
class NullProgress : public ProgressProtocol {
public:
    void openProgressForWindow(AirHWindow, double, const std::optional<std::string>&) override {}
    void updateProgressDoubleValue(double) override {}
    void closeProgress() override {}
    void notifyException(const std::exception&) override {}
};
