// A small stand-in for an ASP server: turns a page into a VBScript program the
// way ASP does (text outside <% %> is written to the response), with Request
// and Response objects of our own, and runs it in Wine's cscript.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// VBScript objects standing in for the server's. "End" is a keyword VBScript
// will not take as a method name, so Response.End becomes Response.Finish.
// Wine's cscript has no StdOut and no DateDiff, so the response is echoed once
// at the end and cookie expiry is printed as a difference of day numbers.
const PRELUDE = `Class StandInCookie
	Public Value
	Public Expires
End Class

Class StandInRequest
	Private formPairs
	Private cookiePairs
	Public Sub Init(f, c)
		formPairs = f
		cookiePairs = c
	End Sub
	Private Function Find(pairs, name, missing)
		Dim i
		Find = missing
		For i = 0 To UBound(pairs) - 1 Step 2
			If pairs(i) = name Then
				Find = pairs(i + 1)
				Exit Function
			End If
		Next
	End Function
	Public Function Form(name)
		Form = Find(formPairs, name, Empty)
	End Function
	Public Function Cookies(name)
		Cookies = Find(cookiePairs, name, "")
	End Function
	Public Function ServerVariables(name)
		ServerVariables = ""
	End Function
End Class

Class StandInResponse
	Private jar
	Private body
	Private Sub Class_Initialize()
		Set jar = CreateObject("Scripting.Dictionary")
		body = ""
	End Sub
	Public Property Get Cookies(name)
		If Not jar.Exists(name) Then
			Dim c
			Set c = New StandInCookie
			c.Value = ""
			c.Expires = Empty
			jar.Add name, c
		End If
		Set Cookies = jar.Item(name)
	End Property
	Public Property Let Cookies(name, value)
		Dim c
		Set c = Me.Cookies(name)
		c.Value = value
	End Property
	Public Sub Write(text)
		body = body & text
	End Sub
	Public Sub Finish()
		Dim k, c, expiry
		body = body & vbCrLf & "--COOKIES--"
		For Each k In jar.Keys
			Set c = jar.Item(k)
			If IsEmpty(c.Expires) Then
				expiry = "session"
			Else
				expiry = CStr(CLng(CDbl(c.Expires) - CDbl(Date)))
			End If
			body = body & vbCrLf & k & "=" & c.Value & "|" & expiry
		Next
		WScript.Echo body & vbCrLf & "--END--"
		WScript.Quit 0
	End Sub
End Class

Dim Request, Response
Set Request = New StandInRequest
Set Response = New StandInResponse
`;

// A VBScript expression for a text: printable ASCII in quotes, the rest by Chr.
export function vbsString(text) {
  const parts = [];
  let run = '';
  for (const ch of text) {
    const code = ch.charCodeAt(0);
    if (code >= 0x20 && code < 0x7f) {
      run += ch === '"' ? '""' : ch;
    } else {
      if (run) parts.push(`"${run}"`);
      run = '';
      parts.push(`Chr(${code})`);
    }
  }
  if (run || parts.length === 0) parts.push(`"${run}"`);
  return parts.join(' & ');
}

const pairs = (object) => `Array(${Object.entries(object).flat().map(vbsString).join(', ')})`;

export function pageToScript(page, { form = {}, cookies = {} } = {}) {
  let script = `${PRELUDE}Request.Init ${pairs(form)}, ${pairs(cookies)}\r\n`;
  let at = 0;
  while (at < page.length) {
    const open = page.indexOf('<%', at);
    const text = page.slice(at, open < 0 ? page.length : open);
    if (text) script += `Response.Write ${vbsString(text)}\r\n`;
    if (open < 0) break;
    const close = page.indexOf('%>', open + 2);
    if (close < 0) throw new Error('unclosed script block');
    let code = page.slice(open + 2, close);
    if (code.startsWith('=')) code = `Response.Write ${code.slice(1)}`;
    script += `${code.replace(/\bResponse\.End\b/g, 'Response.Finish')}\r\n`;
    at = close + 2;
  }
  return `${script}Response.Finish\r\n`;
}

// Runs a VBScript file in Wine's cscript and returns what it echoed. Output
// goes through a file: Wine's helper processes may hold on to pipes.
export async function runCscript(scriptPath) {
  const outPath = `${scriptPath}.out`;
  const out = fs.openSync(outPath, 'w');
  // Wine's own notes (a new prefix being set up, say) go to standard error and
  // must not mix with what the guard sends.
  const errPath = `${scriptPath}.err`;
  const err = fs.openSync(errPath, 'w');
  const winPath = `Z:${path.resolve(scriptPath).replaceAll('/', '\\')}`;
  const child = spawn(process.env.WINE64, ['cscript', '//nologo', winPath], { stdio: ['ignore', out, err] });
  const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
  await new Promise((resolve) => child.on('exit', resolve));
  clearTimeout(timer);
  fs.closeSync(out);
  fs.closeSync(err);
  const output = fs.readFileSync(outPath, 'latin1');
  if (!output.includes('--END--')) return output + fs.readFileSync(errPath, 'latin1');
  return output;
}

// Plays one request against a guarded page; returns the body and the cookies.
export async function requestPage(pagePath, request, workDir) {
  const page = fs.readFileSync(pagePath, 'latin1');
  const scriptPath = path.join(workDir, `${path.basename(pagePath)}-${Date.now()}-${Math.random().toString(36).slice(2)}.vbs`);
  fs.writeFileSync(scriptPath, pageToScript(page, request), 'latin1');
  const output = await runCscript(scriptPath);
  const end = output.lastIndexOf('--END--');
  if (end < 0) throw new Error(`the script did not finish: ${output.slice(-2000)}`);
  const cut = output.lastIndexOf('--COOKIES--', end);
  const cookies = {};
  for (const line of output.slice(cut + 11, end).split(/\r?\n/).filter(Boolean)) {
    const eq = line.indexOf('=');
    const bar = line.lastIndexOf('|');
    cookies[line.slice(0, eq)] = { value: line.slice(eq + 1, bar), expires: line.slice(bar + 1) };
  }
  return { text: output.slice(0, cut), cookies };
}
