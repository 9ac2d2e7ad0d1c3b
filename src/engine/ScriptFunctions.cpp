#include "engine/ScriptFunctions.h"

#include "engine/PageScriptFiles.h"

namespace selvane {

QByteArray ScriptAlphabetDeclaration() {
    return pagescript::alphabet_js();
}

// The password code reads the MD5 words six bits at a time; the right-hand word
// in bb128 is bay64[i>>5+1], which the language reads as bay64[i>>6]. Writer and
// browser agree on exactly this.
QByteArray ScriptPasswordCodeFunctions() {
    return pagescript::password_code_js();
}

QByteArray ScriptCipherFunctions() {
    return pagescript::cipher_js();
}

}  // namespace selvane
