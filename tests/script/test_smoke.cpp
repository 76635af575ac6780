/*
 * Compiles and runs a one-line script that reads a variable set from C++, then checks the Result
 * it leaves.
 */
#include "fs_script.h"
#include <gtest/gtest.h>

TEST(ScriptSmoke, Result)
{
    TfsScript s;
    s.addVariable("ID", "Variant", 5);
    s.setText("begin Result := 'select * from t where id=' + IntToStr(ID); end.");
    ASSERT_TRUE(s.compile()) << s.errorMsg().toStdString() << " " << s.errorPos().toStdString();
    s.execute();
    EXPECT_EQ(s.variable("Result").toString(), QString("select * from t where id=5"));
}
