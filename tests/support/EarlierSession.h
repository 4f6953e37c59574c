#pragma once
// What an earlier run left behind: the empty 15 mm round design (side 340)
// in the autosave file of the platform's Downloads folder.
#include "editor/EditorCore.h"
#include "editor/core/DesignFiles.h"

namespace velisto::test {

inline bool autosaveEarlierDesign()
{
    EditorCore earlier;
    earlier.FormCreate();
    if (!earlier.Button1Click())
        return false;
    earlier.Panel7.ComboBox2 = 4; // "15": 340
    earlier.Button15Click();
    files::Button56Click(earlier.design);
    return true;
}

} // namespace velisto::test
