#pragma once
// Two sessions of one user on the prepared database, rolled back after each test.
#include "sql_fixture.h"
#include <gtest/gtest.h>

class SqlTwoSessions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sqlfx::logFolder();
        IDAllocation() = TIDAllocation();
        session.reset(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
        other.reset(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
    }
    void TearDown() override
    {
        other->Rollback();
        session->Rollback();
        other.reset();
        session.reset();
        IDAllocation() = TIDAllocation();
    }
    std::unique_ptr<TSDSession> session, other;
};
