// The script a server guard sends after a wrong login, run in a bare context
// that records what it does.
import vm from 'node:vm';

// Returns the alerts shown and the windows opened, or null when the response
// holds no such script.
export function runAlertScript(text) {
  const found = text.match(/<script language='JavaScript'>(.*?)<\/script>/s);
  if (!found) return null;
  const calls = { alerts: [], opens: [] };
  vm.runInNewContext(found[1], {
    alert: (m) => calls.alerts.push(m),
    window: { open: (...args) => calls.opens.push(args) },
  });
  return calls;
}
