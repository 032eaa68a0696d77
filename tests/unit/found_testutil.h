// Helpers shared by the tests of the driver, the command line and the log.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "test_stream.h"


// An argument vector (argc, argv with its null end) over owned words.
struct TestArgv {
    explicit TestArgv(std::vector<std::string> vecWords) : m_vecWords(std::move(vecWords))
    {
        for (std::string &strWord : m_vecWords) {
            m_vecArgv.push_back(strWord.data());
        }
        m_vecArgv.push_back(nullptr);
    }
    int Argc() const { return (int)m_vecWords.size(); }
    char **Argv() { return m_vecArgv.data(); }

    std::vector<std::string> m_vecWords;
    std::vector<char *> m_vecArgv;
};
