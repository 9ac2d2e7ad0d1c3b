/*
 * Supplies the fixed text of the guard for ASP pages: a VBScript MD5 and a login check that runs
 * before the page's own code. The MD5 works on 32-bit words held in signed Longs, so shifts and
 * additions are done piecewise with masks from m_lOnBits (entry n is 2^(n+1)-1) and powers from
 * m_l2Power (entry n is 2^n). Its digest is printed as 32 lower-case hexadecimal digits, the form
 * in which the stored digests are written. The settings lines hold #-placeholders, which
 * AspGuardText leaves in place for FillGuard, and the closing call check_valid() runs the check on
 * every request before whatever follows the guard.
 */
#include "server/ProtectAsp.h"

namespace selvane {

namespace {

// Standard MD5 in VBScript. VBScript has signed 32-bit longs only, so the
// unsigned arithmetic is emulated with masks and the two power tables. Each
// character of a text counts as the one byte that Asc gives it.
constexpr char kAspMd5Block[] = R"vbs(
<%
Private Const BITS_TO_A_BYTE = 8
Private Const BYTES_TO_A_WORD = 4
Private Const BITS_TO_A_WORD = 32

Private m_lOnBits(30)
Private m_l2Power(30)

m_lOnBits(0) = CLng(1)
m_lOnBits(1) = CLng(3)
m_lOnBits(2) = CLng(7)
m_lOnBits(3) = CLng(15)
m_lOnBits(4) = CLng(31)
m_lOnBits(5) = CLng(63)
m_lOnBits(6) = CLng(127)
m_lOnBits(7) = CLng(255)
m_lOnBits(8) = CLng(511)
m_lOnBits(9) = CLng(1023)
m_lOnBits(10) = CLng(2047)
m_lOnBits(11) = CLng(4095)
m_lOnBits(12) = CLng(8191)
m_lOnBits(13) = CLng(16383)
m_lOnBits(14) = CLng(32767)
m_lOnBits(15) = CLng(65535)
m_lOnBits(16) = CLng(131071)
m_lOnBits(17) = CLng(262143)
m_lOnBits(18) = CLng(524287)
m_lOnBits(19) = CLng(1048575)
m_lOnBits(20) = CLng(2097151)
m_lOnBits(21) = CLng(4194303)
m_lOnBits(22) = CLng(8388607)
m_lOnBits(23) = CLng(16777215)
m_lOnBits(24) = CLng(33554431)
m_lOnBits(25) = CLng(67108863)
m_lOnBits(26) = CLng(134217727)
m_lOnBits(27) = CLng(268435455)
m_lOnBits(28) = CLng(536870911)
m_lOnBits(29) = CLng(1073741823)
m_lOnBits(30) = CLng(2147483647)
m_l2Power(0) = CLng(1)
m_l2Power(1) = CLng(2)
m_l2Power(2) = CLng(4)
m_l2Power(3) = CLng(8)
m_l2Power(4) = CLng(16)
m_l2Power(5) = CLng(32)
m_l2Power(6) = CLng(64)
m_l2Power(7) = CLng(128)
m_l2Power(8) = CLng(256)
m_l2Power(9) = CLng(512)
m_l2Power(10) = CLng(1024)
m_l2Power(11) = CLng(2048)
m_l2Power(12) = CLng(4096)
m_l2Power(13) = CLng(8192)
m_l2Power(14) = CLng(16384)
m_l2Power(15) = CLng(32768)
m_l2Power(16) = CLng(65536)
m_l2Power(17) = CLng(131072)
m_l2Power(18) = CLng(262144)
m_l2Power(19) = CLng(524288)
m_l2Power(20) = CLng(1048576)
m_l2Power(21) = CLng(2097152)
m_l2Power(22) = CLng(4194304)
m_l2Power(23) = CLng(8388608)
m_l2Power(24) = CLng(16777216)
m_l2Power(25) = CLng(33554432)
m_l2Power(26) = CLng(67108864)
m_l2Power(27) = CLng(134217728)
m_l2Power(28) = CLng(268435456)
m_l2Power(29) = CLng(536870912)
m_l2Power(30) = CLng(1073741824)

Private Function LShift(lValue, iShiftBits)
	If iShiftBits = 0 Then
		LShift = lValue
		Exit Function
	ElseIf iShiftBits = 31 Then
		If lValue And 1 Then
			LShift = &H80000000
		Else
			LShift = 0
		End If
		Exit Function
	ElseIf iShiftBits < 0 Or iShiftBits > 31 Then
		Err.Raise 6
	End If
	If (lValue And m_l2Power(31 - iShiftBits)) Then
		LShift = ((lValue And m_lOnBits(31 - (iShiftBits + 1))) * m_l2Power(iShiftBits)) Or &H80000000
	Else
		LShift = ((lValue And m_lOnBits(31 - (iShiftBits + 1))) * m_l2Power(iShiftBits))
	End If
End Function

Private Function RShift(lValue, iShiftBits)
	If iShiftBits = 0 Then
		RShift = lValue
		Exit Function
	ElseIf iShiftBits = 31 Then
		If lValue And &H80000000 Then
			RShift = 1
		Else
			RShift = 0
		End If
		Exit Function
	ElseIf iShiftBits < 0 Or iShiftBits > 31 Then
		Err.Raise 6
	End If
	RShift = (lValue And &H7FFFFFFE) \ m_l2Power(iShiftBits)
	If (lValue And &H80000000) Then
		RShift = (RShift Or (&H40000000 \ m_l2Power(iShiftBits - 1)))
	End If
End Function

Private Function RotateLeft(lValue, iShiftBits)
	RotateLeft = LShift(lValue, iShiftBits) Or RShift(lValue, (32 - iShiftBits))
End Function

Private Function AddUnsigned(lX, lY)
	Dim lX4, lY4, lX8, lY8, lResult
	lX8 = lX And &H80000000
	lY8 = lY And &H80000000
	lX4 = lX And &H40000000
	lY4 = lY And &H40000000
	lResult = (lX And &H3FFFFFFF) + (lY And &H3FFFFFFF)
	If lX4 And lY4 Then
		lResult = lResult Xor &H80000000 Xor lX8 Xor lY8
	ElseIf lX4 Or lY4 Then
		If lResult And &H40000000 Then
			lResult = lResult Xor &HC0000000 Xor lX8 Xor lY8
		Else
			lResult = lResult Xor &H40000000 Xor lX8 Xor lY8
		End If
	Else
		lResult = lResult Xor lX8 Xor lY8
	End If
	AddUnsigned = lResult
End Function

Private Function F(x, y, z)
	F = (x And y) Or ((Not x) And z)
End Function

Private Function G(x, y, z)
	G = (x And z) Or (y And (Not z))
End Function

Private Function H(x, y, z)
	H = (x Xor y Xor z)
End Function

Private Function I(x, y, z)
	I = (y Xor (x Or (Not z)))
End Function

Private Sub FF(a, b, c, d, x, s, ac)
	a = AddUnsigned(a, AddUnsigned(AddUnsigned(F(b, c, d), x), ac))
	a = RotateLeft(a, s)
	a = AddUnsigned(a, b)
End Sub

Private Sub GG(a, b, c, d, x, s, ac)
	a = AddUnsigned(a, AddUnsigned(AddUnsigned(G(b, c, d), x), ac))
	a = RotateLeft(a, s)
	a = AddUnsigned(a, b)
End Sub

Private Sub HH(a, b, c, d, x, s, ac)
	a = AddUnsigned(a, AddUnsigned(AddUnsigned(H(b, c, d), x), ac))
	a = RotateLeft(a, s)
	a = AddUnsigned(a, b)
End Sub

Private Sub II(a, b, c, d, x, s, ac)
	a = AddUnsigned(a, AddUnsigned(AddUnsigned(I(b, c, d), x), ac))
	a = RotateLeft(a, s)
	a = AddUnsigned(a, b)
End Sub

Private Function ConvertToWordArray(sMessage)
	Dim lMessageLength, lNumberOfWords, lWordArray, lBytePosition, lByteCount, lWordCount, lByte
	Const MODULUS_BITS = 512
	Const CONGRUENT_BITS = 448
	Select Case VarType(sMessage)
		Case 8
			lMessageLength = Len(sMessage)
		Case 8209
			lMessageLength = LenB(sMessage)
		Case Else
			Err.Raise -1, "MD5", "Unknown Type passed to MD5 function"
	End Select
	lNumberOfWords = (((lMessageLength + ((MODULUS_BITS - CONGRUENT_BITS) \ BITS_TO_A_BYTE)) \ (MODULUS_BITS \ BITS_TO_A_BYTE)) + 1) * (MODULUS_BITS \ BITS_TO_A_WORD)
	ReDim lWordArray(lNumberOfWords - 1)
	lByteCount = 0
	Do Until lByteCount >= lMessageLength
		lWordCount = lByteCount \ BYTES_TO_A_WORD
		lBytePosition = (lByteCount Mod BYTES_TO_A_WORD) * BITS_TO_A_BYTE
		If VarType(sMessage) = 8 Then
			lByte = Asc(Mid(sMessage, lByteCount + 1, 1)) And 255
		Else
			lByte = AscB(MidB(sMessage, lByteCount + 1, 1))
		End If
		lWordArray(lWordCount) = lWordArray(lWordCount) Or LShift(lByte, lBytePosition)
		lByteCount = lByteCount + 1
	Loop
	lWordCount = lByteCount \ BYTES_TO_A_WORD
	lBytePosition = (lByteCount Mod BYTES_TO_A_WORD) * BITS_TO_A_BYTE
	lWordArray(lWordCount) = lWordArray(lWordCount) Or LShift(&H80, lBytePosition)
	lWordArray(lNumberOfWords - 2) = LShift(lMessageLength, 3)
	lWordArray(lNumberOfWords - 1) = RShift(lMessageLength, 29)
	ConvertToWordArray = lWordArray
End Function

Private Function WordToHex(lValue)
	Dim lByte, lCount
	For lCount = 0 To 3
		lByte = RShift(lValue, lCount * BITS_TO_A_BYTE) And m_lOnBits(BITS_TO_A_BYTE - 1)
		WordToHex = WordToHex & Right("0" & Hex(lByte), 2)
	Next
End Function

Public Function MD5(sMessage)
	Dim x, k, AA, BB, CC, DD, a, b, c, d
	Const S11 = 7
	Const S12 = 12
	Const S13 = 17
	Const S14 = 22
	Const S21 = 5
	Const S22 = 9
	Const S23 = 14
	Const S24 = 20
	Const S31 = 4
	Const S32 = 11
	Const S33 = 16
	Const S34 = 23
	Const S41 = 6
	Const S42 = 10
	Const S43 = 15
	Const S44 = 21
	x = ConvertToWordArray(sMessage)
	a = &H67452301
	b = &HEFCDAB89
	c = &H98BADCFE
	d = &H10325476
	For k = 0 To UBound(x) Step 16
		AA = a
		BB = b
		CC = c
		DD = d
		FF a, b, c, d, x(k + 0), S11, &HD76AA478
		FF d, a, b, c, x(k + 1), S12, &HE8C7B756
		FF c, d, a, b, x(k + 2), S13, &H242070DB
		FF b, c, d, a, x(k + 3), S14, &HC1BDCEEE
		FF a, b, c, d, x(k + 4), S11, &HF57C0FAF
		FF d, a, b, c, x(k + 5), S12, &H4787C62A
		FF c, d, a, b, x(k + 6), S13, &HA8304613
		FF b, c, d, a, x(k + 7), S14, &HFD469501
		FF a, b, c, d, x(k + 8), S11, &H698098D8
		FF d, a, b, c, x(k + 9), S12, &H8B44F7AF
		FF c, d, a, b, x(k + 10), S13, &HFFFF5BB1
		FF b, c, d, a, x(k + 11), S14, &H895CD7BE
		FF a, b, c, d, x(k + 12), S11, &H6B901122
		FF d, a, b, c, x(k + 13), S12, &HFD987193
		FF c, d, a, b, x(k + 14), S13, &HA679438E
		FF b, c, d, a, x(k + 15), S14, &H49B40821
		GG a, b, c, d, x(k + 1), S21, &HF61E2562
		GG d, a, b, c, x(k + 6), S22, &HC040B340
		GG c, d, a, b, x(k + 11), S23, &H265E5A51
		GG b, c, d, a, x(k + 0), S24, &HE9B6C7AA
		GG a, b, c, d, x(k + 5), S21, &HD62F105D
		GG d, a, b, c, x(k + 10), S22, &H02441453
		GG c, d, a, b, x(k + 15), S23, &HD8A1E681
		GG b, c, d, a, x(k + 4), S24, &HE7D3FBC8
		GG a, b, c, d, x(k + 9), S21, &H21E1CDE6
		GG d, a, b, c, x(k + 14), S22, &HC33707D6
		GG c, d, a, b, x(k + 3), S23, &HF4D50D87
		GG b, c, d, a, x(k + 8), S24, &H455A14ED
		GG a, b, c, d, x(k + 13), S21, &HA9E3E905
		GG d, a, b, c, x(k + 2), S22, &HFCEFA3F8
		GG c, d, a, b, x(k + 7), S23, &H676F02D9
		GG b, c, d, a, x(k + 12), S24, &H8D2A4C8A
		HH a, b, c, d, x(k + 5), S31, &HFFFA3942
		HH d, a, b, c, x(k + 8), S32, &H8771F681
		HH c, d, a, b, x(k + 11), S33, &H6D9D6122
		HH b, c, d, a, x(k + 14), S34, &HFDE5380C
		HH a, b, c, d, x(k + 1), S31, &HA4BEEA44
		HH d, a, b, c, x(k + 4), S32, &H4BDECFA9
		HH c, d, a, b, x(k + 7), S33, &HF6BB4B60
		HH b, c, d, a, x(k + 10), S34, &HBEBFBC70
		HH a, b, c, d, x(k + 13), S31, &H289B7EC6
		HH d, a, b, c, x(k + 0), S32, &HEAA127FA
		HH c, d, a, b, x(k + 3), S33, &HD4EF3085
		HH b, c, d, a, x(k + 6), S34, &H04881D05
		HH a, b, c, d, x(k + 9), S31, &HD9D4D039
		HH d, a, b, c, x(k + 12), S32, &HE6DB99E5
		HH c, d, a, b, x(k + 15), S33, &H1FA27CF8
		HH b, c, d, a, x(k + 2), S34, &HC4AC5665
		II a, b, c, d, x(k + 0), S41, &HF4292244
		II d, a, b, c, x(k + 7), S42, &H432AFF97
		II c, d, a, b, x(k + 14), S43, &HAB9423A7
		II b, c, d, a, x(k + 5), S44, &HFC93A039
		II a, b, c, d, x(k + 12), S41, &H655B59C3
		II d, a, b, c, x(k + 3), S42, &H8F0CCC92
		II c, d, a, b, x(k + 10), S43, &HFFEFF47D
		II b, c, d, a, x(k + 1), S44, &H85845DD1
		II a, b, c, d, x(k + 8), S41, &H6FA87E4F
		II d, a, b, c, x(k + 15), S42, &HFE2CE6E0
		II c, d, a, b, x(k + 6), S43, &HA3014314
		II b, c, d, a, x(k + 13), S44, &H4E0811A1
		II a, b, c, d, x(k + 4), S41, &HF7537E82
		II d, a, b, c, x(k + 11), S42, &HBD3AF235
		II c, d, a, b, x(k + 2), S43, &H2AD7D2BB
		II b, c, d, a, x(k + 9), S44, &HEB86D391
		a = AddUnsigned(a, AA)
		b = AddUnsigned(b, BB)
		c = AddUnsigned(c, CC)
		d = AddUnsigned(d, DD)
	Next
	MD5 = LCase(WordToHex(a) & WordToHex(b) & WordToHex(c) & WordToHex(d))
End Function
%>
)vbs";

// The guard: the settings lines, the six procedures and the call that runs them
// before the page. show_login leaves the script block to send the login box.
constexpr char kAspGuardBlock[] = R"vbs(
<%
PASS_MODE=#PASS_MODE
PASSINFO=Array(#PASSINFO)
USERPASSINFO=Array(#USERPASSINFO)

ENCRYPT_MODE=#ENCRYPT_MODE
COOKIE_DAYS=#COOKIE_DAYS

ALERT_MESS=#ALERT_MESS
STR_MESS="#STR_MESS"

REDIRECT=#REDIRECT
REDIRECT_URL="#REDIRECT_URL"
REDIRECT_TARGET="#REDIRECT_TARGET"
MAX_ATTEMP=#MAX_ATTEMP
USER_SENSITIVE=#USER_SENSITIVE
PASS_SENSITIVE=#PASS_SENSITIVE

Sub save_cookie(user,pass)
	If ENCRYPT_MODE = 0 Then Exit Sub
	If Not IsNull(user) Then
		Response.Cookies("qvusr") = user
		If ENCRYPT_MODE = 2 Then Response.Cookies("qvusr").Expires = DATE + COOKIE_DAYS
	End If
	Response.Cookies("qvpwd") = pass
	If ENCRYPT_MODE = 2 Then Response.Cookies("qvpwd").Expires = DATE + COOKIE_DAYS
End Sub

Function check_postinfo()
	Dim user, pass, userHash, passHash, item
	check_postinfo = -1
	If PASS_MODE Then
		If IsEmpty(Request.Form("qvpwd")) Then Exit Function
		pass = CStr(Request.Form("qvpwd"))
		If Not PASS_SENSITIVE Then pass = LCase(pass)
		passHash = MD5(pass)
		check_postinfo = -2
		For Each item In PASSINFO
			If StrComp(item, passHash, 0) = 0 Then
				save_cookie Null, pass
				check_postinfo = 1
				Exit Function
			End If
		Next
	Else
		If IsEmpty(Request.Form("qvusr")) Or IsEmpty(Request.Form("qvpwd")) Then Exit Function
		user = CStr(Request.Form("qvusr"))
		pass = CStr(Request.Form("qvpwd"))
		If Not USER_SENSITIVE Then user = LCase(user)
		If Not PASS_SENSITIVE Then pass = LCase(pass)
		userHash = MD5(user)
		passHash = MD5(pass)
		check_postinfo = -2
		For Each item In USERPASSINFO
			If StrComp(item(0), userHash, 0) = 0 And StrComp(item(1), passHash, 0) = 0 Then
				save_cookie user, pass
				check_postinfo = 1
				Exit Function
			End If
		Next
	End If
End Function

Function check_cookie()
	Dim user, pass, userHash, passHash, item
	check_cookie = False
	If ENCRYPT_MODE = 0 Then Exit Function
	pass = CStr(Request.Cookies("qvpwd"))
	If pass = "" Then Exit Function
	passHash = MD5(pass)
	If PASS_MODE Then
		For Each item In PASSINFO
			If StrComp(item, passHash, 0) = 0 Then
				save_cookie Null, pass
				check_cookie = True
				Exit Function
			End If
		Next
	Else
		user = CStr(Request.Cookies("qvusr"))
		If user = "" Then Exit Function
		userHash = MD5(user)
		For Each item In USERPASSINFO
			If StrComp(item(0), userHash, 0) = 0 And StrComp(item(1), passHash, 0) = 0 Then
				save_cookie user, pass
				check_cookie = True
				Exit Function
			End If
		Next
	End If
End Function

Sub show_login() 

%>

#LOGINBOXTEMPLATE

<%
	Response.End
End Sub

Sub alert_and_redirect()
	Dim script, tries
	If Not ALERT_MESS And Not REDIRECT Then Exit Sub
	script = "<script language='JavaScript'>"
	If ALERT_MESS Then script = script & "alert(""" & STR_MESS & """);"
	If REDIRECT Then
		tries = CStr(Request.Cookies("errtries"))
		If IsNumeric(tries) And Len(tries) < 10 Then
			tries = CLng(tries)
		Else
			tries = 0
		End If
		tries = tries + 1
		Response.Cookies("errtries") = CStr(tries)
		If tries >= MAX_ATTEMP Then script = script & "window.open(""" & REDIRECT_URL & """,""" & REDIRECT_TARGET & """);"
	End If
	script = script & "</script>"
	Response.Write script
End Sub

Sub check_valid()
	Dim result
	result = check_postinfo()
	If result = -2 Then
		alert_and_redirect
		show_login
	ElseIf result = -1 Then
		If Not check_cookie() Then show_login
	End If
End Sub

check_valid()

%>

)vbs";

}  // namespace

// Joins the two blocks into one text. In the guard, check_postinfo returns -1 when nothing was
// posted, -2 when the post matches no entry and 1 on a match. check_valid answers -2 with the
// alert script and the login box, and -1 with a cookie check that shows the login box when it
// fails. show_login closes the script block, so the filled-in template goes out as plain page
// text, and Response.End then stops the request before the page runs. Only a matching post or
// matching cookies let the rest of the file run.
QByteArray AspGuardText() {
    // The raw strings open with a line break that is not part of the text.
    QByteArray text = QByteArray(kAspMd5Block).mid(1);
    text += '\n';
    // In the guard, ENCRYPT_MODE 0 keeps no cookie at all, so every request must post the login; 1
    // writes qvusr and qvpwd without Expires, so they last for the browser session; 2 sets Expires
    // to DATE + COOKIE_DAYS. save_cookie stores the name and password after LCase when case is
    // ignored, which is why check_cookie hashes the cookie values without folding them again. In
    // multi-user mode check_cookie needs both cookies to be non-empty.
    text += QByteArray(kAspGuardBlock).mid(1);
    // Bare CRs are dropped first so that CR LF pairs are not doubled: "a\r\nb" becomes "a\nb" and
    // then "a\r\nb". A lone CR not followed by LF disappears.
    text.replace('\r', QByteArray());
    // Every line then ends in CR LF, as the header promises for the whole guard, whatever line
    // ends this source file was saved with.
    text.replace('\n', "\r\n");
    // The text still holds its placeholders and is rebuilt on each call. Once filled, MAX_ATTEMP
    // drives alert_and_redirect: each wrong post raises the errtries cookie by one before
    // comparing, so with MAX_ATTEMP 3 the cookie goes 1, 2, 3 and the window.open to REDIRECT_URL
    // is added from the third wrong post on. A cookie value that is not numeric or has ten or more
    // characters counts as 0.
    return text;
}

}  // namespace selvane
