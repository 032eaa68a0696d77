// Captures what the code under test writes to standard output (fd 1).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "test_stream.h"

// Redirects the descriptor itself and not just the stdout stream, so direct writes and the output
// of child processes are caught too.
class RunStdoutCapture {
public:
    RunStdoutCapture()
    {
        // Text buffered earlier would otherwise be flushed into the capture.
        std::fflush(stdout);
        m_pstFile = std::tmpfile();
        m_iSaved = dup(1);
        if (m_pstFile == nullptr || m_iSaved < 0 || dup2(fileno(m_pstFile), 1) < 0) {
            ADD_FAILURE() << "cannot capture standard output";
        }
    }
    ~RunStdoutCapture()
    {
        Restore();
        if (m_pstFile != nullptr) {
            std::fclose(m_pstFile);
        }
    }
    RunStdoutCapture(const RunStdoutCapture &) = delete;
    RunStdoutCapture &operator=(const RunStdoutCapture &) = delete;

    // Everything written so far; standard output is given back.
    std::string Text()
    {
        Restore();
        if (m_pstFile == nullptr) {
            return std::string();
        }
        // The writes through descriptor 1 moved the file offset that both descriptors share.
        std::rewind(m_pstFile);
        return ReadRest(m_pstFile);
    }

private:
    // Runs its steps once, as -1 marks them done; Text() and the destructor both call it.
    void Restore()
    {
        if (m_iSaved >= 0) {
            // Must precede dup2, or the last buffered text would miss the file.
            std::fflush(stdout);
            dup2(m_iSaved, 1);
            close(m_iSaved);
            m_iSaved = -1;
        }
    }

    FILE *m_pstFile = nullptr;
    int m_iSaved = -1;
};
