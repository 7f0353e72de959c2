// The intro and credit editor for the dialog keys' table (DialogKeysTest.cpp).
#include "editors/IntroCreditEditor.h"

TCustomForm* MakeIntroCreditForm() { return CreateSkinned<TfrmIntroCredit>(nullptr); }
