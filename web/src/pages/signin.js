// Sign-in: the instance's address, then Basic (user and password) or OAuth2
// client credentials. The server keeps them in its memory for the session;
// the page keeps nothing.
import { currentSession, signIn } from '../api-v1.js';
import { bar, el, setTitle } from '../chrome.js';
import { safeNext } from '../app-paths.js';

const FORM = `
<form id="signin" class="signin" autocomplete="off">
  <h1>Sign in to an instance</h1>
  <label>Instance address<input id="instance" name="instance" type="url" required placeholder="https://dev12345.service-now.com" autocomplete="url"></label>
  <fieldset class="auth">
    <legend>Authentication</legend>
    <label><input type="radio" name="auth" value="basic" checked> Basic (user and password)</label>
    <label><input type="radio" name="auth" value="oauth2"> OAuth2 client credentials</label>
  </fieldset>
  <div id="basic" class="auth-fields">
    <label>User<input id="user" name="user" type="text" autocomplete="username"></label>
    <label>Password<input id="password" name="password" type="password" autocomplete="current-password"></label>
  </div>
  <div id="oauth2" class="auth-fields" hidden>
    <label>Client ID<input id="client-id" name="client_id" type="text" autocomplete="off"></label>
    <label>Client secret<input id="client-secret" name="client_secret" type="password" autocomplete="off"></label>
  </div>
  <p id="signin-error" class="error" role="alert"></p>
  <button id="signin-button" type="submit">Sign in</button>
  <p class="note">The credentials stay in the server's memory for this session only and are dropped when you sign out.</p>
</form>`;

export async function show(root, { mode }) {
  setTitle('Sign in');
  const next = safeNext(new URLSearchParams(window.location.search).get('next'));
  const session = await currentSession();
  root.append(bar({ mode, session }));
  const main = el('main', 'content narrow');
  main.innerHTML = FORM;
  root.append(main);
  if (session) {
    main.querySelector('#instance').value = session.instance;
  }

  const form = main.querySelector('#signin');
  const errorEl = main.querySelector('#signin-error');
  const method = () => form.elements.auth.value;
  form.addEventListener('change', () => {
    main.querySelector('#basic').hidden = method() !== 'basic';
    main.querySelector('#oauth2').hidden = method() !== 'oauth2';
  });
  form.addEventListener('submit', async (e) => {
    e.preventDefault();
    const f = form.elements;
    const credentials = { instance: f.instance.value.trim() };
    if (method() === 'basic') {
      Object.assign(credentials, { user: f.user.value, password: f.password.value });
    } else {
      Object.assign(credentials, { client_id: f.client_id.value, client_secret: f.client_secret.value });
    }
    const button = main.querySelector('#signin-button');
    button.disabled = true;
    errorEl.textContent = '';
    try {
      await signIn(credentials);
      // The secrets leave the page's fields once the server has them.
      f.password.value = '';
      f.client_secret.value = '';
      window.location.assign(next);
    } catch (err) {
      errorEl.textContent = err.message;
      button.disabled = false;
    }
  });
}
